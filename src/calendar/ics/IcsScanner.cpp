#include "calendar/ics/IcsScanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "calendar/FileBuffer.h"
#include "calendar/ics/IcsText.h"

namespace dorvane::ics {
namespace {

using ics::equalsUpper;
using ics::propertyName;
using ics::trimRight;

// What the scanner keeps of a content line besides its name: its TZID and RANGE parameters
// (empty when absent) and its value.
struct PropertyParts {
    std::string_view tzid, range, value;
};

// The offset of the first ';', ':' or '"' of `line` at or after `from`; its size when none.
std::size_t parameterStop(std::string_view line, std::size_t from) {
    auto stops = [](char c) { return c == ';' || c == ':' || c == '"'; };
#if defined(__SSE2__)
    // Sixteen bytes at a time while the line holds that many more.
    for (; from + 16 <= line.size(); from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':'))),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
        if (const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(found)); mask != 0)
            return from + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    while (from < line.size() && !stops(line[from])) ++from;
    return from;
}

// The parts of a content line; nothing when it has no value part at all.
std::optional<PropertyParts> splitProperty(std::string_view line) {
    std::size_t pos = nameEnd(line);
    if (pos == line.size()) return std::nullopt;
    PropertyParts parts;
    while (pos < line.size() && line[pos] == ';') {
        const std::size_t nameStart = pos + 1;
        const std::size_t equals = line.find('=', nameStart);
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view parameter = line.substr(nameStart, equals - nameStart);
        std::size_t valueStart = equals + 1;
        std::string_view parameterValue;
        pos = valueStart;
        // Values run to the next ';' or ':' outside quotes; a list of values stays whole.
        for (pos = parameterStop(line, pos); pos < line.size() && line[pos] == '"';
             pos = parameterStop(line, pos)) {
            const std::size_t close = line.find('"', pos + 1);
            if (close == std::string_view::npos) return std::nullopt;
            pos = close + 1;
        }
        parameterValue = line.substr(valueStart, pos - valueStart);
        if (parameterValue.size() >= 2 && parameterValue.front() == '"' &&
            parameterValue.back() == '"')
            parameterValue = parameterValue.substr(1, parameterValue.size() - 2);
        if (equalsUpper(parameter, "TZID")) parts.tzid = parameterValue;
        if (equalsUpper(parameter, "RANGE")) parts.range = parameterValue;
    }
    if (pos >= line.size() || line[pos] != ':') return std::nullopt;
    parts.value = line.substr(pos + 1);
    return parts;
}

// Scans one text for IcsScanner::scan(): takes its lines one by one, keeping the components
// open around the current line.
class Scan {
public:
    using Component = IcsScanner::Component;
    using Visit = std::function<void(const Component&)>;

    Scan(std::string_view text, std::deque<std::string>& unfolded, const Visit& visit)
        : m_text(text), m_unfolded(unfolded), m_visit(visit), m_nul(nulFrom(0)) {}

    IcsScanner::Result run() {
        WrittenLines lines(m_text);
        WrittenLine line;
        while (!m_result.broken && !m_cut && lines.next(line)) take(line);
        if (!m_result.broken) finish(lines.lastNumber());
        return std::move(m_result);
    }

private:
    struct Open {
        std::string kind;
        int line;
        // A VCALENDAR written inside another: its components are read as the outer one's.
        bool inner = false;
    };

    // The depth of the current line as if the VCALENDARs inside another were not there.
    std::size_t level() const { return m_depth - m_inner; }

    void take(const WrittenLine& line) {
        if (line.blank()) return;
        if (line.stray()) return takeStray(line);
        m_inHeaderProperty = false;
        const bool tooLong = line.length > IcsScanner::kMaxLineLength;
        if (tooLong) {
            reject(line.number, "line of " + sizeText(line.length) + ", longer than the " +
                                    sizeText(IcsScanner::kMaxLineLength) + " read");
        }
        if (!m_seenContent) {
            m_seenContent = true;
            if (!beginsCalendar(unfolded(line))) {
                m_result.broken = SourceProblem{{}, line.number, "not an iCalendar file"};
                return;
            }
        }
        const char initial = upperAscii(line.first.front());
        if ((initial == 'B' || initial == 'E') && takeBeginOrEnd(line)) return;
        if (level() == 1) return takeCalendarProperty(line, tooLong);
        if (m_inEvent && !m_component.rejected) takeEventProperty(line, initial);
    }

    static bool beginsCalendar(std::string_view line) {
        const std::size_t colon = line.find(':');
        return equalsUpper(propertyName(line), "BEGIN") && colon != std::string_view::npos &&
               equalsUpper(trimRight(line.substr(colon + 1)), "VCALENDAR");
    }

    // A continuation after a blank line: it continues the calendar property before.
    void takeStray(const WrittenLine& line) {
        if (!m_inHeaderProperty) return;
        if (holdsNul(line.begin, line.end)) {
            m_result.problems.push_back({{}, line.number, nulMessage() + "; the line is left out"});
            m_result.calendars.back().header.clear();
            m_inHeaderProperty = false;
        } else {
            appendWithCrLf(m_result.calendars.back().header, line.whole);
        }
    }

    // Takes a BEGIN or END line; false when `line` is neither.
    bool takeBeginOrEnd(const WrittenLine& line) {
        const std::string_view name = line.first.substr(0, line.nameEnd);
        const bool isBegin = equalsUpper(name, "BEGIN");
        if (!isBegin && !equalsUpper(name, "END")) return false;
        // The kind, upper case, in storage kept from line to line.
        std::string& kind = m_kind;
        kind.clear();
        if (!line.folded()) {
            if (line.colon < line.first.size())
                kind.assign(trimRight(line.first.substr(line.colon + 1)));
        } else {
            const std::string_view whole = unfolded(line);
            const std::size_t colon = whole.find(':');
            if (colon != std::string_view::npos) kind.assign(trimRight(whole.substr(colon + 1)));
        }
        for (char& c : kind) c = upperAscii(c);
        if (isBegin)
            begin(kind, line);
        else
            end(kind, line);
        return true;
    }

    void begin(const std::string& kind, const WrittenLine& line) {
        ++m_depth;
        if (m_depth <= IcsScanner::kMaxDepth) {
            m_open.push_back({kind, line.number});
        } else {
            reject(line.number, "components nested more than " +
                                    std::to_string(IcsScanner::kMaxDepth) + " deep");
        }
        if (level() == 2 && kind == "VCALENDAR" && !m_outsideCalendar &&
            m_depth <= IcsScanner::kMaxDepth) {
            // Some writers wrap a calendar in another: its events are read as if the outer
            // calendar held them.
            m_open.back().inner = true;
            ++m_inner;
        } else if (m_depth == 1 && kind != "VCALENDAR") {
            // Only calendars are read at the top: an event after END:VCALENDAR belongs to none.
            m_outsideCalendar = true;
            m_result.problems.push_back(
                {{},
                 line.number,
                 "BEGIN:" + kind + " after the end of the calendar; it is left out"});
        } else if (m_depth == 1) {
            m_result.calendars.push_back(IcsScanner::Calendar{{}, line.number});
        } else if (level() == 2) {
            startComponent(kind, line);
        } else if (m_inEvent && kind == "VEVENT") {
            m_component.needsFullRead = true;  // an event inside an event
        }
    }

    // Starts the top-level component `kind` whose BEGIN is `line`.
    void startComponent(const std::string& kind, const WrittenLine& line) {
        // Reset field by field, keeping the memory of the last one.
        Component& c = m_component;
        c.kind = kind;
        c.needsFullRead = false;
        c.start = c.end = c.recurrenceId = IcsScanner::Time{};
        c.duration.reset();
        c.uid.reset();
        c.rules.clear();
        c.rdates.clear();
        m_unfolded.clear();
        c.textBegin = line.begin;
        c.line = line.number;
        c.calendar = m_result.calendars.size() - 1;
        c.rejected = m_outsideCalendar;
        m_inEvent = kind == "VEVENT" && !m_outsideCalendar;
    }

    void end(const std::string& kind, const WrittenLine& line) {
        if (m_depth == 0) return cutOff(line.number, "END:" + kind + " without BEGIN");
        if (m_depth <= IcsScanner::kMaxDepth) {
            const Open& open = m_open.back();
            if (open.kind != kind) {
                return cutOff(line.number, "END:" + kind + " does not close BEGIN:" + open.kind +
                                               " of line " + std::to_string(open.line));
            }
            const bool inner = open.inner;
            m_open.pop_back();
            if (inner) {
                --m_inner;
                --m_depth;
                return;
            }
        }
        if (level() == 2) finishComponent(line.end);
        if (--m_depth == 0) m_outsideCalendar = false;
    }

    // Hands the top-level component that ends at `end` to the visitor.
    void finishComponent(std::size_t end) {
        Component& c = m_component;
        if (!c.rejected && holdsNul(c.textBegin, end)) {
            const std::string_view before = m_text.substr(c.textBegin, m_nul - c.textBegin);
            reject(c.line + static_cast<int>(std::count(before.begin(), before.end(), '\n')),
                   nulMessage());
        }
        c.textEnd = end;
        m_visit(c);
        m_inEvent = false;
    }

    // Of the calendar's own properties only its name is read: the others are not kept, however
    // many lines they fill.
    void takeCalendarProperty(const WrittenLine& line, bool tooLong) {
        if (m_outsideCalendar || tooLong || !m_result.calendars.back().header.empty() ||
            !equalsUpper(line.first.substr(0, line.nameEnd), "X-WR-CALNAME"))
            return;
        if (holdsNul(line.begin, line.end)) {
            m_result.problems.push_back({{}, line.number, nulMessage() + "; the line is left out"});
        } else {
            appendWithCrLf(m_result.calendars.back().header, line.whole);
            m_inHeaderProperty = true;
        }
    }

    // Keeps what places the event in time from a line of the event (or of a component in it).
    void takeEventProperty(const WrittenLine& line, char initial) {
        // A line without a colon has no value: libical must say what is wrong with it. The name
        // ends at the first ':' or ';', and a ';' starts parameters that end in a colon.
        const std::string_view first = line.first;
        const std::size_t end = line.nameEnd;
        if (line.colon == first.size() &&
            (!line.folded() || unfolded(line).find(':') == std::string_view::npos)) {
            m_component.needsFullRead = true;
            return;
        }
        if (level() != 2 || (initial != 'D' && initial != 'R' && initial != 'U')) return;
        const Kept kept = keptProperty(first.substr(0, end));
        if (kept == Kept::None) return;
        const std::optional<PropertyParts> parts = splitProperty(unfolded(line));
        if (!parts) {
            m_component.needsFullRead = true;
            return;
        }
        keep(kept, *parts);
    }

    // The properties of an event the scan keeps.
    enum class Kept { None, Start, End, RecurrenceId, Duration, Uid, Rule, RecurrenceDate };

    static Kept keptProperty(std::string_view name) {
        if (equalsUpper(name, "DTSTART")) return Kept::Start;
        if (equalsUpper(name, "DTEND")) return Kept::End;
        if (equalsUpper(name, "RECURRENCE-ID")) return Kept::RecurrenceId;
        if (equalsUpper(name, "DURATION")) return Kept::Duration;
        if (equalsUpper(name, "UID")) return Kept::Uid;
        if (equalsUpper(name, "RRULE")) return Kept::Rule;
        if (equalsUpper(name, "RDATE")) return Kept::RecurrenceDate;
        return Kept::None;
    }

    void keep(Kept kept, const PropertyParts& parts) {
        Component& c = m_component;
        auto keepTime = [&parts](IcsScanner::Time& time) {
            if (time.present) return;
            time = {true, parts.value, parts.tzid};
        };
        switch (kept) {
            case Kept::Start:
                return keepTime(c.start);
            case Kept::End:
                return keepTime(c.end);
            case Kept::RecurrenceId:
                keepTime(c.recurrenceId);
                // An override of this and every later occurrence changes its series: read it
                // now.
                if (!parts.range.empty()) c.needsFullRead = true;
                return;
            case Kept::Duration:
                if (!c.duration) c.duration = parts.value;
                return;
            case Kept::Uid:
                if (!c.uid) c.uid = parts.value;
                return;
            case Kept::RecurrenceDate:
                return c.rdates.push_back(parts.value);
            case Kept::Rule:
                return c.rules.push_back(parts.value);
            case Kept::None:
                return;
        }
    }

    // The end of the text, after its last line (`lastNumber`): says what was never closed.
    void finish(int lastNumber) {
        if (!m_seenContent) {
            m_result.broken = SourceProblem{{}, 0, "empty file, not an iCalendar file"};
        } else if (m_depth > 0 && !m_cut) {
            const Open& first = m_open.front();
            if (level() >= 2)
                cutOff(m_component.line, "BEGIN:" + m_component.kind + " is never closed");
            else
                cutOff(lastNumber,
                       "the file ends without END:" + first.kind + " (BEGIN:" + first.kind +
                           " of line " + std::to_string(first.line) + ")",
                       true);
        }
    }

    // Leaves out the component being read (once), or the calendar's own line.
    void reject(int line, const std::string& message) {
        if (level() < 2) {
            m_result.problems.push_back({{}, line, message + "; the line is left out"});
        } else if (!m_component.rejected) {
            m_component.rejected = true;
            m_result.problems.push_back({{},
                                         line,
                                         message + "; the " + m_component.kind + " of line " +
                                             std::to_string(m_component.line) + " is left out"});
        }
    }

    // The text's structure breaks at `line`: the components already read are whole and kept,
    // the one being read and everything after `line` are left out, as in a file cut off by an
    // interrupted download.
    void cutOff(int line, const std::string& what, bool atEndOfText = false) {
        m_cut = true;
        std::string message = what + ": the calendar seems cut off there; ";
        if (level() >= 2)
            message += "the " + m_component.kind + " of line " + std::to_string(m_component.line) +
                       " and the rest of the file are left out";
        else if (atEndOfText)
            message += "what it held after this line is missing";
        else
            message += "the rest of the file is left out";
        m_result.problems.push_back({{}, line, std::move(message)});
    }

    // `line` unfolded: a view of the text when it is not folded, else of the scanner's storage,
    // valid until the next component.
    std::string_view unfolded(const WrittenLine& line) {
        if (!line.folded()) return line.first;
        std::string& out = m_unfolded.emplace_back();
        appendUnfolded(out, line.whole);
        return out;
    }

    // Where the next NUL byte lies at or after an offset (the text's size when none): iCalendar
    // text holds none, and libical's reading of a component ends at one, so a component holding
    // one is left out whole rather than read one way here and another there. Looked for once in
    // most texts.
    std::size_t nulFrom(std::size_t from) const {
        if (from >= m_text.size()) return m_text.size();  // (an empty text may have no data)
        const void* at = std::memchr(m_text.data() + from, '\0', m_text.size() - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - m_text.data())
                  : m_text.size();
    }

    bool holdsNul(std::size_t begin, std::size_t end) {
        if (m_nul < begin) m_nul = nulFrom(begin);
        return m_nul < end;
    }

    static std::string nulMessage() { return "NUL byte, which iCalendar text cannot hold"; }

    const std::string_view m_text;
    std::deque<std::string>& m_unfolded;
    const Visit& m_visit;
    IcsScanner::Result m_result;
    std::vector<Open> m_open;  // at most kMaxDepth; deeper components are only counted
    std::size_t m_depth = 0;
    // The VCALENDARs open inside another.
    std::size_t m_inner = 0;
    Component m_component;
    bool m_inEvent = false;
    bool m_seenContent = false;
    bool m_inHeaderProperty = false;
    bool m_outsideCalendar = false;  // in a component that is not inside any VCALENDAR
    bool m_cut = false;
    std::string m_kind;  // of the last BEGIN or END line
    std::size_t m_nul;   // the offset of the next NUL byte
};

}  // namespace

std::optional<SourceProblem> IcsScanner::problemOfStart(std::string_view start, bool whole) {
    constexpr std::string_view kBegin = "BEGIN:VCALENDAR";
    WrittenLines lines(start);
    WrittenLine line;
    while (lines.next(line)) {
        if (line.blank() || line.stray()) continue;
        const std::string_view first = line.first;
        const bool begins = first.size() >= kBegin.size() &&
                            equalsUpper(first.substr(0, kBegin.size()), kBegin) &&
                            trimRight(first.substr(kBegin.size())).empty();
        // A folded first line is left to the scan, which unfolds it.
        if (line.folded() || begins) return std::nullopt;
        return SourceProblem{{}, line.number, "not an iCalendar file"};
    }
    if (whole) return std::nullopt;  // nothing but blank lines in the whole text: the scan says so
    return SourceProblem{{}, 0, "not an iCalendar file: it begins with nothing but blank lines"};
}

IcsScanner::Result IcsScanner::scan(std::string_view text,
                                    const std::function<void(const Component&)>& visit) {
    return Scan(text, m_unfolded, visit).run();
}

}  // namespace dorvane::ics
