#include "calendar/ics/IcsScanner.h"

#include <algorithm>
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

// The parts of a content line; nothing when it has no value part at all.
std::optional<PropertyParts> splitProperty(std::string_view line) {
    std::size_t pos = line.find_first_of(":;");
    if (pos == std::string_view::npos) return std::nullopt;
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
        while (pos < line.size() && line[pos] != ';' && line[pos] != ':') {
            if (line[pos] == '"') {
                const std::size_t close = line.find('"', pos + 1);
                if (close == std::string_view::npos) return std::nullopt;
                pos = close + 1;
            } else {
                ++pos;
            }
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

}  // namespace

std::string_view IcsScanner::unfold(std::string_view text, std::size_t begin, std::size_t end) {
    std::string& out = m_unfolded.emplace_back();
    std::size_t pos = begin;
    bool first = true;
    while (pos < end) {
        std::size_t next = text.find('\n', pos);
        if (next == std::string_view::npos || next > end) next = end;
        std::string_view line = text.substr(pos, next - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!first && !line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        out.append(line);
        first = false;
        pos = next + 1;
    }
    return out;
}

std::optional<SourceProblem> IcsScanner::problemOfStart(std::string_view start, bool whole) {
    constexpr std::string_view kBegin = "BEGIN:VCALENDAR";
    bool found = false;
    std::optional<SourceProblem> problem;
    ics::forEachContentLine(start, 1, [&](int number, std::string_view line) {
        found = true;
        // A folded first line is left to the scan, which unfolds it.
        const std::size_t lineEnd =
            start.find('\n', static_cast<std::size_t>(line.data() - start.data()));
        const bool folded = lineEnd != std::string_view::npos && lineEnd + 1 < start.size() &&
                            (start[lineEnd + 1] == ' ' || start[lineEnd + 1] == '\t');
        const bool begins = line.size() >= kBegin.size() &&
                            equalsUpper(line.substr(0, kBegin.size()), kBegin) &&
                            trimRight(line.substr(kBegin.size())).empty();
        if (!folded && !begins) problem = SourceProblem{{}, number, "not an iCalendar file"};
        return false;
    });
    if (found || whole)
        return problem;  // nothing but blank lines in the whole text: the scan says so
    return SourceProblem{{}, 0, "not an iCalendar file: it begins with nothing but blank lines"};
}

IcsScanner::Result IcsScanner::scan(std::string_view text,
                                    const std::function<void(const Component&)>& visit) {
    Result result;
    struct Open {
        std::string kind;
        int line;
        // A VCALENDAR written inside another: its components are read as the outer one's.
        bool inner = false;
    };
    std::vector<Open> open;  // at most kMaxDepth; deeper components are only counted
    std::size_t depth = 0;
    // The VCALENDARs open inside another; `depth - inner` is the depth as if they were not there.
    std::size_t inner = 0;
    Component component;
    bool inEvent = false;
    bool seenContent = false;
    bool inHeaderProperty = false;
    bool outsideCalendar = false;  // in a component that is not inside any VCALENDAR
    std::size_t pos = 0;
    int number = 0;
    const char* const data = text.data();
    const std::size_t size = text.size();

    // Leaves out the component being read (once), or the calendar's own line.
    auto reject = [&](int line, const std::string& message) {
        if (depth - inner < 2) {
            result.problems.push_back({{}, line, message + "; the line is left out"});
        } else if (!component.rejected) {
            component.rejected = true;
            result.problems.push_back({{},
                                       line,
                                       message + "; the " + component.kind + " of line " +
                                           std::to_string(component.line) + " is left out"});
        }
    };

    // The calendar's own property lines, kept as written (one "\r\n" after each line).
    auto appendToHeader = [&](std::size_t begin, std::size_t end) {
        std::string& header = result.calendars.back().header;
        while (begin < end) {
            std::size_t stop = text.find('\n', begin);
            if (stop == std::string_view::npos || stop > end) stop = end;
            std::string_view part = text.substr(begin, stop - begin);
            if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
            header.append(part).append("\r\n");
            begin = stop + 1;
        }
    };

    // The text's structure breaks at `line`: the components already read are whole and kept,
    // the one being read and everything after `line` are left out, as in a file cut off by an
    // interrupted download.
    bool cut = false;
    auto cutOff = [&](int line, const std::string& what, bool atEndOfText = false) {
        cut = true;
        std::string message = what + ": the calendar seems cut off there; ";
        if (depth - inner >= 2)
            message += "the " + component.kind + " of line " + std::to_string(component.line) +
                       " and the rest of the file are left out";
        else if (atEndOfText)
            message += "what it held after this line is missing";
        else
            message += "the rest of the file is left out";
        result.problems.push_back({{}, line, std::move(message)});
    };

    // Where the next NUL byte lies at or after an offset (`size` when none): iCalendar text holds
    // none, and libical's reading of a component ends at one, so a component holding one is left
    // out whole rather than read one way here and another there. Looked for once in most texts.
    auto nulFrom = [&](std::size_t from) {
        if (from >= size) return size;  // (an empty text may have no data at all)
        const void* at = std::memchr(data + from, '\0', size - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : size;
    };
    std::size_t nul = nulFrom(0);
    auto holdsNul = [&](std::size_t begin, std::size_t end) {
        if (nul < begin) nul = nulFrom(begin);
        return nul < end;
    };
    const std::string nulMessage = "NUL byte, which iCalendar text cannot hold";

    while (pos < size && !result.broken && !cut) {
        // One content line: its first physical line and the continuation lines after it.
        const std::size_t lineStart = pos;
        const void* found = std::memchr(data + pos, '\n', size - pos);
        std::size_t next =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        std::string_view first(data + pos, next - pos);
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        pos = std::min(next + 1, size);
        ++number;
        const int lineNumber = number;
        if (first.empty()) continue;
        if (first.front() == ' ' || first.front() == '\t') {
            // A continuation after a blank line: it continues the calendar property before.
            if (inHeaderProperty && holdsNul(lineStart, pos)) {
                result.problems.push_back({{}, lineNumber, nulMessage + "; the line is left out"});
                result.calendars.back().header.clear();
                inHeaderProperty = false;
            } else if (inHeaderProperty) {
                appendToHeader(lineStart, pos);
            }
            continue;
        }
        inHeaderProperty = false;
        std::size_t length = first.size();
        bool folded = false;
        while (pos < size && (data[pos] == ' ' || data[pos] == '\t')) {
            found = std::memchr(data + pos, '\n', size - pos);
            next = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
            std::string_view more(data + pos, next - pos);
            if (!more.empty() && more.back() == '\r') more.remove_suffix(1);
            length += more.size() - 1;
            folded = true;
            pos = std::min(next + 1, size);
            ++number;
        }
        const std::size_t lineEnd = pos;
        auto wholeLine = [&]() { return folded ? unfold(text, lineStart, lineEnd) : first; };
        const bool tooLong = length > kMaxLineLength;
        if (tooLong) {
            reject(lineNumber, "line of " + sizeText(length) + ", longer than the " +
                                   sizeText(kMaxLineLength) + " read");
        }

        if (!seenContent) {
            seenContent = true;
            const std::string_view line = wholeLine();
            const std::size_t colon = line.find(':');
            if (!equalsUpper(propertyName(line), "BEGIN") || colon == std::string_view::npos ||
                !equalsUpper(trimRight(line.substr(colon + 1)), "VCALENDAR")) {
                result.broken = SourceProblem{{}, lineNumber, "not an iCalendar file"};
                break;
            }
        }
        const char initial = ics::upperAscii(first.front());
        if (initial == 'B' || initial == 'E') {
            const std::string_view name = propertyName(first);
            const bool isBegin = equalsUpper(name, "BEGIN");
            if (isBegin || equalsUpper(name, "END")) {
                const std::string_view line = wholeLine();
                const std::size_t colon = line.find(':');
                const std::string value = colon == std::string_view::npos
                                              ? ""
                                              : ics::upperAscii(trimRight(line.substr(colon + 1)));
                if (isBegin) {
                    ++depth;
                    if (depth <= kMaxDepth) {
                        open.push_back({value, lineNumber});
                    } else {
                        reject(lineNumber, "components nested more than " +
                                               std::to_string(kMaxDepth) + " deep");
                    }
                    if (depth - inner == 2 && value == "VCALENDAR" && !outsideCalendar &&
                        depth <= kMaxDepth) {
                        // Some writers wrap a calendar in another: its events are read as if
                        // the outer calendar held them.
                        open.back().inner = true;
                        ++inner;
                        continue;
                    }
                    const std::size_t level = depth - inner;
                    if (depth == 1 && value != "VCALENDAR") {
                        // Only calendars are read at the top: an event after END:VCALENDAR
                        // belongs to none.
                        outsideCalendar = true;
                        result.problems.push_back({{},
                                                   lineNumber,
                                                   "BEGIN:" + value +
                                                       " after the end of the calendar; it is "
                                                       "left out"});
                    } else if (depth == 1) {
                        result.calendars.push_back(Calendar{{}, lineNumber});
                    } else if (level == 2) {
                        // Reset field by field, keeping the memory of the last one.
                        component.kind = value;
                        component.rejected = component.needsFullRead = false;
                        component.start = component.end = component.recurrenceId = Time{};
                        component.duration.reset();
                        component.uid.reset();
                        component.rules.clear();
                        component.extraDates.clear();
                        m_unfolded.clear();
                        component.textBegin = lineStart;
                        component.line = lineNumber;
                        component.calendar = result.calendars.size() - 1;
                        component.rejected = outsideCalendar;
                        inEvent = value == "VEVENT" && !outsideCalendar;
                    } else if (inEvent && value == "VEVENT") {
                        component.needsFullRead = true;  // an event inside an event
                    }
                    continue;
                }
                if (depth == 0) {
                    cutOff(lineNumber, "END:" + value + " without BEGIN");
                    break;
                }
                if (depth <= kMaxDepth) {
                    if (open.back().kind != value) {
                        cutOff(lineNumber, "END:" + value +
                                               " does not close BEGIN:" + open.back().kind +
                                               " of line " + std::to_string(open.back().line));
                        break;
                    }
                    if (open.back().inner) {
                        --inner;
                        --depth;
                        open.pop_back();
                        continue;
                    }
                    open.pop_back();
                }
                if (depth - inner == 2) {
                    if (!component.rejected && holdsNul(component.textBegin, pos)) {
                        const auto before =
                            text.substr(component.textBegin, nul - component.textBegin);
                        reject(component.line +
                                   static_cast<int>(std::count(before.begin(), before.end(), '\n')),
                               nulMessage);
                    }
                    component.textEnd = pos;
                    visit(component);
                    inEvent = false;
                }
                if (--depth == 0) outsideCalendar = false;
                continue;
            }
        }
        const std::size_t level = depth - inner;
        if (level == 1) {
            // Of the calendar's own properties only its name is read: the others are not kept,
            // however many lines they fill.
            if (!outsideCalendar && !tooLong && result.calendars.back().header.empty() &&
                equalsUpper(propertyName(first), "X-WR-CALNAME")) {
                if (holdsNul(lineStart, lineEnd)) {
                    result.problems.push_back(
                        {{}, lineNumber, nulMessage + "; the line is left out"});
                } else {
                    appendToHeader(lineStart, lineEnd);
                    inHeaderProperty = true;
                }
            }
            continue;
        }
        if (!inEvent || component.rejected) continue;
        // A line without a colon has no value: libical must say what is wrong with it. The
        // name ends at the first ':' or ';', and a ';' starts parameters that end in a colon.
        const std::size_t nameEnd = first.find_first_of(":;");
        if ((nameEnd == std::string_view::npos || first[nameEnd] == ';') &&
            wholeLine().find(':') == std::string_view::npos) {
            component.needsFullRead = true;
            continue;
        }
        if (level != 2 || (initial != 'D' && initial != 'R' && initial != 'U')) continue;

        const std::string_view name = first.substr(0, nameEnd);
        const bool isStart = equalsUpper(name, "DTSTART");
        const bool isEnd = !isStart && equalsUpper(name, "DTEND");
        const bool isRecurrenceId = equalsUpper(name, "RECURRENCE-ID");
        const bool isDuration = equalsUpper(name, "DURATION");
        const bool isUid = equalsUpper(name, "UID");
        const bool isRule = equalsUpper(name, "RRULE");
        const bool isExtraDate = equalsUpper(name, "RDATE");
        if (!(isStart || isEnd || isRecurrenceId || isDuration || isUid || isRule || isExtraDate))
            continue;
        const std::optional<PropertyParts> parts = splitProperty(wholeLine());
        if (!parts) {
            component.needsFullRead = true;
            continue;
        }
        const std::string_view value = parts->value;
        auto keep = [&](Time& time) {
            if (time.present) return;
            time.present = true;
            time.value = value;
            time.tzid = parts->tzid;
        };
        if (isStart) {
            keep(component.start);
        } else if (isEnd) {
            keep(component.end);
        } else if (isRecurrenceId) {
            keep(component.recurrenceId);
            // An override of this and every later occurrence changes its series: read it now.
            if (!parts->range.empty()) component.needsFullRead = true;
        } else if (isDuration) {
            if (!component.duration) component.duration = value;
        } else if (isUid) {
            if (!component.uid) component.uid = value;
        } else if (isExtraDate) {
            component.extraDates.push_back(value);
        } else {
            component.rules.push_back(value);
        }
    }
    if (result.broken) return result;
    if (!seenContent) {
        result.broken = SourceProblem{{}, 0, "empty file, not an iCalendar file"};
    } else if (depth > 0 && !cut) {
        const Open& first = open.front();
        if (depth - inner >= 2)
            cutOff(component.line, "BEGIN:" + component.kind + " is never closed");
        else
            cutOff(number,
                   "the file ends without END:" + first.kind + " (BEGIN:" + first.kind +
                       " of line " + std::to_string(first.line) + ")",
                   true);
    }
    return result;
}

}  // namespace dorvane::ics
