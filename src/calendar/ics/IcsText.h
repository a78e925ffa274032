#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small pieces of reading iCalendar text by hand, shared by the quick scan and the event reader.
// Names of properties and components are ASCII, so case is folded for ASCII only and needs no
// locale.
namespace dorvane::ics {

inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upperAscii(c);
    return result;
}

// Whether `text` equals `upperName` (upper case) with ASCII case folded.
inline bool equalsUpper(std::string_view text, std::string_view upperName) {
    if (text.size() != upperName.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upperAscii(text[i]) != upperName[i]) return false;
    }
    return true;
}

// The white space libical drops around a value.
inline bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view trimRight(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
    return trimRight(text);
}

// The offset of the first ':' or ';' of a content line, which ends its name; its size when it
// has neither. (A plain loop: find_first_of() looks each byte up in the set with a call.)
inline std::size_t nameEnd(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] != ':' && line[i] != ';') ++i;
    return i;
}

// The name of a content line's property: up to its first ':' or ';'.
inline std::string_view propertyName(std::string_view line) {
    return line.substr(0, nameEnd(line));
}

// The physical line of `text` at `pos`, without its line break, and moves `pos` past its line
// break: the one place where iCalendar text is split into lines. A line ends at LF, and a CR
// before the LF is dropped. `pos` must be before the end of the text.
inline std::string_view nextPhysicalLine(std::string_view text, std::size_t& pos) {
    const char* const data = text.data();
    const void* found = std::memchr(data + pos, '\n', text.size() - pos);
    const std::size_t stop =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : text.size();
    std::string_view line(data + pos, stop - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = found ? stop + 1 : stop;
    return line;
}

inline bool isFoldSpace(char c) { return c == ' ' || c == '\t'; }

// One line of iCalendar text as written: a content line with its continuation lines, a blank
// line, or a continuation line that follows no content line (at the start, or after a blank
// line), which comes alone.
struct WrittenLine {
    std::string_view whole;  // all its physical lines with their line breaks
    std::string_view first;  // its first physical line, without its line break
    std::size_t begin = 0;   // offset of its first physical line in the text
    std::size_t end = 0;     // offset after the line break of its last physical line
    int number = 0;          // the line number of its first physical line
    int lines = 0;           // how many physical lines it takes
    std::size_t length = 0;  // its length once unfolded
    // In `first`: the offset of its first ':' or ';', which ends a content line's name, and of
    // its first ':'; the size of `first` when it has none.
    std::size_t nameEnd = 0;
    std::size_t colon = 0;

    bool blank() const { return first.empty(); }
    // Whether it is a continuation line with no content line before it.
    bool stray() const { return !first.empty() && isFoldSpace(first.front()); }
    bool folded() const { return lines > 1; }
};

// The line feeds of a text in order. Where the processor compares 16 bytes at once, they are
// found 64 bytes at a time and kept as a mask of the block, so that a text of many short lines
// costs a fraction of an instruction a byte rather than a call for each line.
class LineFeeds {
public:
    explicit LineFeeds(std::string_view text) : m_text(text) {}

    // The offset of the first line feed at or after `from`, the text's size when there is none.
    // `from` must not go back between calls.
    std::size_t next(std::size_t from) {
#if defined(__SSE2__)
        while (from < m_text.size()) {
            if (from >= m_blockEnd) load(from);
            const std::uint64_t ahead = m_mask >> (from - m_block);
            if (ahead != 0) return from + static_cast<std::size_t>(std::countr_zero(ahead));
            from = m_blockEnd;
        }
        return m_text.size();
#else
        if (from >= m_text.size()) return m_text.size();
        const void* found = std::memchr(m_text.data() + from, '\n', m_text.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data())
                     : m_text.size();
#endif
    }

private:
#if defined(__SSE2__)
    // Finds the line feeds of the 64 bytes from `at` (fewer at the end of the text).
    void load(std::size_t at) {
        const char* const data = m_text.data() + at;
        m_block = at;
        m_mask = 0;
        if (m_text.size() - at >= 64) {
            const __m128i feed = _mm_set1_epi8('\n');
            for (int i = 0; i < 4; ++i) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data) + i);
                const auto bits =
                    static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
                m_mask |= static_cast<std::uint64_t>(bits) << (16 * i);
            }
            m_blockEnd = at + 64;
        } else {
            for (std::size_t i = 0; i < m_text.size() - at; ++i)
                if (data[i] == '\n') m_mask |= std::uint64_t{1} << i;
            m_blockEnd = m_text.size();
        }
    }

    std::size_t m_block = 0;     // where the block of m_mask begins
    std::size_t m_blockEnd = 0;  // and where it ends
    std::uint64_t m_mask = 0;    // bit i: a line feed at m_block + i
#endif
    std::string_view m_text;
};

// The lines of iCalendar text in order, each content line with its continuation lines (those
// that begin with a space or a tab).
class WrittenLines {
public:
    explicit WrittenLines(std::string_view text, int firstNumber = 1)
        : m_text(text), m_feeds(text), m_number(firstNumber - 1) {}

    // The next line; false at the end of the text.
    bool next(WrittenLine& line) {
        if (m_pos >= m_text.size()) return false;
        line.begin = m_pos;
        firstLine(line);
        line.number = ++m_number;
        line.lines = 1;
        line.length = line.first.size();
        if (!line.blank() && !line.stray()) {
            while (m_pos < m_text.size() && isFoldSpace(m_text[m_pos])) {
                line.length += physicalLine().size() - 1;
                ++line.lines;
                ++m_number;
            }
        }
        line.end = m_pos;
        line.whole = m_text.substr(line.begin, line.end - line.begin);
        return true;
    }

    // The number of the last physical line read.
    int lastNumber() const { return m_number; }

private:
    // The first physical line of `line`, which begins at the current position, with where its
    // name ends and its first colon.
    void firstLine(WrittenLine& line) {
        line.first = physicalLine();
        const std::string_view first = line.first;
        std::size_t stop = first.size();
        std::size_t colon = first.size();
#if defined(__SSE2__)
        // Most names are short: the stops of the first 16 bytes are found at once (bytes after
        // the line count only where the text goes on that far).
        if (static_cast<std::size_t>(m_text.data() + m_text.size() - first.data()) >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.data()));
            const std::uint32_t inLine =
                first.size() >= 16 ? 0xffffu : (std::uint32_t{1} << first.size()) - 1;
            const auto colons = static_cast<std::uint32_t>(
                                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')))) &
                                inLine;
            const auto semicolons = static_cast<std::uint32_t>(_mm_movemask_epi8(
                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')))) &
                                    inLine;
            if ((colons | semicolons) != 0) {
                stop = static_cast<std::size_t>(std::countr_zero(colons | semicolons));
                if (colons != 0) {
                    colon = static_cast<std::size_t>(std::countr_zero(colons));
                } else {
                    colon = std::min(first.find(':', 16), first.size());
                }
            } else if (first.size() > 16) {
                stop = 16 + ics::nameEnd(first.substr(16));
                colon = std::min(first.find(':', stop), first.size());
            }
            line.nameEnd = stop;
            line.colon = colon;
            return;
        }
#endif
        stop = ics::nameEnd(first);
        colon = std::min(first.find(':', stop), first.size());
        line.nameEnd = stop;
        line.colon = colon;
    }

    // The physical line at the current position, as nextPhysicalLine() gives it.
    std::string_view physicalLine() {
        const std::size_t stop = m_feeds.next(m_pos);
        std::string_view line(m_text.data() + m_pos, stop - m_pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_pos = stop < m_text.size() ? stop + 1 : stop;
        return line;
    }

    std::string_view m_text;
    LineFeeds m_feeds;
    std::size_t m_pos = 0;
    int m_number;
};

// Appends the physical lines of `written` to `out` without their line breaks: the first whole,
// each later one without its first character (the space or tab that makes it a continuation).
inline void appendUnfolded(std::string& out, std::string_view written) {
    bool first = true;
    for (std::size_t pos = 0; pos < written.size(); first = false) {
        std::string_view line = nextPhysicalLine(written, pos);
        if (!first && !line.empty()) line.remove_prefix(1);
        out.append(line);
    }
}

// Appends the physical lines of `written` to `out` as written, each ending in CR LF.
inline void appendWithCrLf(std::string& out, std::string_view written) {
    for (std::size_t pos = 0; pos < written.size();)
        out.append(nextPhysicalLine(written, pos)).append("\r\n");
}

// Calls `visit(number, line)` for each content line of `text` that is not a continuation, with
// its line number (the first line of `text` being `firstNumber`) and without its line break,
// until `visit` returns false. Continuation lines are skipped, not joined.
template <typename Visit>
void forEachContentLine(std::string_view text, int firstNumber, Visit visit) {
    WrittenLines lines(text, firstNumber);
    WrittenLine line;
    while (lines.next(line)) {
        if (line.blank() || line.stray()) continue;
        if (!visit(line.number, line.first)) return;
    }
}

// A TEXT value with its escapes read (\n, \N, \\, \;, \,); none when it holds another escape or
// a NUL, whose meaning readers disagree on.
inline std::optional<std::string> unescapedText(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\0') return std::nullopt;
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case 'n':
            case 'N':
                text += '\n';
                break;
            case '\\':
            case ';':
            case ',':
                text += value[i];
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

// The value of a content line as written: after the first ':' outside its parameters' quotes;
// none when it has no value.
inline std::optional<std::string_view> valueAsWritten(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return line.substr(i + 1);
    }
    return std::nullopt;
}

}  // namespace dorvane::ics
