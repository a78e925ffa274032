#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The name of a content line's property: up to its first ':' or ';'.
inline std::string_view propertyName(std::string_view line) {
    return line.substr(0, line.find_first_of(":;"));
}

// Calls `visit(number, line)` for each content line of `text` that is not a continuation, with
// its line number (the first line of `text` being `firstNumber`) and without its line break,
// until `visit` returns false. Continuation lines are skipped, not joined.
template <typename Visit>
void forEachContentLine(std::string_view text, int firstNumber, Visit visit) {
    std::size_t pos = 0;
    int number = firstNumber - 1;
    while (pos < text.size()) {
        std::size_t next = text.find('\n', pos);
        if (next == std::string_view::npos) next = text.size();
        std::string_view line = text.substr(pos, next - pos);
        pos = next + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ' ' || line.front() == '\t') continue;
        if (!visit(number, line)) return;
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
