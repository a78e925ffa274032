#include "calendar/IcsCalendarFile.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "calendar/FileBuffer.h"
#include "calendar/IcsEventIndex.h"
#include "calendar/IcsScanner.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {
namespace {

using std::chrono::seconds;

// An extra date of a repeating event (RDATE), with its own end when given as a period.
struct ExtraDate {
    icaltimetype start{};
    std::optional<icaltimetype> end;
    std::optional<icaldurationtype> duration;
};

// One VEVENT in a compact form. Times keep their wall-clock fields; `zone` is the resolved
// zone (null for floating times and dates), so conversion happens when occurrences are made.
struct EventSeries {
    std::string title;
    std::optional<std::string> location;
    icaltimetype start{};
    std::optional<icaltimetype> end;
    std::optional<icaldurationtype> duration;
    bool allDay = false;
    bool cancelled = false;
    bool isOverride = false;  // has a RECURRENCE-ID: replaces one occurrence of its series
    std::vector<std::string> rules;
    std::vector<ExtraDate> extraDates;
    std::vector<icaltimetype> exceptionDates;
    std::vector<icaltimetype> replacedDates;  // the RECURRENCE-IDs of this series' overrides
    std::string uid;
    icaltimetype recurrenceId{};  // of an override
    int line = 0;                 // of its BEGIN
};

char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upperChar(c);
    return result;
}

// The content lines of the text with their line numbers (1-based), continuation lines skipped.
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

std::string_view propertyName(std::string_view line) {
    return line.substr(0, line.find_first_of(":;"));
}

// The line of the property that a libical error message names, within the component that
// begins at `beginLine` of `text` (whose first line is `firstNumber`); the component's first
// line when none matches.
int lineOfError(std::string_view text, int firstNumber, int beginLine, const std::string& message) {
    std::set<std::string> words;
    for (std::size_t i = 0; i < message.size();) {
        if (std::isupper(static_cast<unsigned char>(message[i]))) {
            std::size_t j = i;
            while (j < message.size() &&
                   (std::isupper(static_cast<unsigned char>(message[j])) ||
                    std::isdigit(static_cast<unsigned char>(message[j])) || message[j] == '-'))
                ++j;
            if (j - i >= 2) words.insert(message.substr(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    int found = beginLine;
    forEachContentLine(text, firstNumber, [&](int number, std::string_view line) {
        if (number <= beginLine) return true;
        const std::string name = upper(propertyName(line));
        if (name == "BEGIN" || name == "END") return false;
        if (words.count(name)) {
            found = number;
            return false;
        }
        return true;
    });
    return found;
}

LocalDateTime wallOf(const icaltimetype& t) {
    LocalDateTime wall;
    wall.year = t.year;
    wall.month = t.month;
    wall.day = t.day;
    if (!t.is_date) {
        wall.hour = t.hour;
        wall.minute = t.minute;
        wall.second = t.second;
    }
    return wall;
}

// The moment a time stands for: dates and floating times in the user's zone, the others in
// their own zone.
TimePoint momentOf(const icaltimetype& t) {
    if (t.is_date || t.zone == nullptr) return fromLocal(wallOf(t));
    return TimePoint{seconds{icaltime_as_timet_with_zone(t, t.zone)}};
}

bool wallBefore(const icaltimetype& a, const icaltimetype& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

icaltimetype addDays(icaltimetype t, int days) {
    icaltime_adjust(&t, days, 0, 0, 0);
    return t;
}

long long exactSeconds(const icaldurationtype& d) {
    return static_cast<long long>(d.hours) * 3600 + d.minutes * 60 + d.seconds;
}

int nominalDays(const icaldurationtype& d) { return static_cast<int>(d.weeks * 7 + d.days); }

int daysBetween(const icaltimetype& from, const icaltimetype& to) {
    using namespace std::chrono;
    const sys_days a{year{from.year} / month{static_cast<unsigned>(from.month)} /
                     day{static_cast<unsigned>(from.day)}};
    const sys_days b{year{to.year} / month{static_cast<unsigned>(to.month)} /
                     day{static_cast<unsigned>(to.day)}};
    return static_cast<int>((b - a).count());
}

// libical drops a text property with an empty value and leaves an error in its place, though
// an empty text is valid: the name of that property, when the message is such an error.
std::optional<std::string> emptyTextProperty(const std::string& message) {
    static const std::string prefix = "No value for ";
    static const std::set<std::string> textProperties = {
        "SUMMARY", "LOCATION", "DESCRIPTION", "COMMENT", "CATEGORIES", "CONTACT", "RESOURCES"};
    if (message.rfind(prefix, 0) != 0) return std::nullopt;
    const std::size_t end = message.find(' ', prefix.size());
    if (end == std::string::npos) return std::nullopt;
    std::string name = message.substr(prefix.size(), end - prefix.size());
    if (textProperties.count(name) || name.rfind("X-", 0) == 0) return name;
    return std::nullopt;
}

// --- Times as the quick scan reads them ------------------------------------------------------

using Seconds = IcsEventIndex::Seconds;

// The widest a zone may move a wall-clock reading from UTC, with room to spare: times are
// indexed by their wall-clock reading, so each span is widened by this much on both sides.
constexpr Seconds kZoneSlack = 2 * 86400;

long daysFromCivil(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<long>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count());
}

// Reads the digits text[at, at + count); false unless all are digits.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The wall-clock reading of an iCalendar DATE or DATE-TIME value, as seconds since 1970 read as
// if it were UTC; none unless the value is well formed.
std::optional<Seconds> wallSeconds(std::string_view value) {
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (value.size() != 8 && value.size() != 15 && value.size() != 16) return std::nullopt;
    if (!digits(value, 0, 4, y) || !digits(value, 4, 2, m) || !digits(value, 6, 2, d))
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    if (value.size() > 8) {
        if ((value[8] != 'T' && value[8] != 't') || !digits(value, 9, 2, hh) ||
            !digits(value, 11, 2, mm) || !digits(value, 13, 2, ss))
            return std::nullopt;
        if (value.size() == 16 && value[15] != 'Z' && value[15] != 'z') return std::nullopt;
        if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    }
    return Seconds{daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))} * 86400 +
           hh * 3600 + mm * 60 + ss;
}

// The length of an iCalendar DURATION value in seconds, days counted as 24 hours; none unless
// well formed. A negative duration counts as none at all.
std::optional<Seconds> durationSeconds(std::string_view value) {
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty() || (value.front() != 'P' && value.front() != 'p')) return std::nullopt;
    value.remove_prefix(1);
    Seconds total = 0;
    bool any = false;
    bool inTime = false;
    while (!value.empty()) {
        if (value.front() == 'T' || value.front() == 't') {
            inTime = true;
            value.remove_prefix(1);
            continue;
        }
        Seconds number = 0;
        std::size_t i = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9' && i < 12)
            number = number * 10 + (value[i++] - '0');
        if (i == 0 || i == value.size()) return std::nullopt;
        const char unit = upperChar(value[i]);
        value.remove_prefix(i + 1);
        if (unit == 'W' && !inTime)
            total += number * 7 * 86400;
        else if (unit == 'D' && !inTime)
            total += number * 86400;
        else if (unit == 'H' && inTime)
            total += number * 3600;
        else if (unit == 'M' && inTime)
            total += number * 60;
        else if (unit == 'S' && inTime)
            total += number;
        else
            return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? 0 : total;
}

// Whether every value of a BYDAY list names a weekday that every month holds: no ordinal, or
// the first to fourth (or last to fourth last) of the month.
bool everyMonthHoldsDays(std::string_view list) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view day = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (!day.empty() && (day.front() == '+' || day.front() == '-')) day.remove_prefix(1);
        std::size_t digitCount = 0;
        while (digitCount < day.size() && day[digitCount] >= '0' && day[digitCount] <= '9')
            ++digitCount;
        if (digitCount > 1 || (digitCount == 1 && (day[0] < '1' || day[0] > '4'))) return false;
        if (day.size() != digitCount + 2) return false;
    }
    return true;
}

// Whether every value of a BYMONTHDAY list is a day that every month holds.
bool everyMonthHoldsMonthDays(std::string_view list) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view day = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (!day.empty() && (day.front() == '+' || day.front() == '-')) day.remove_prefix(1);
        int value = 0;
        if (day.empty() || day.size() > 2 || !digits(day, 0, day.size(), value)) return false;
        if (value < 1 || value > 28) return false;
    }
    return true;
}

// The latest wall-clock reading at which a rule may still start an occurrence, from its
// UNTIL, or from its COUNT where every period of the rule surely holds an occurrence;
// kNoLimit when neither tells.
Seconds ruleEnd(std::string_view rule, Seconds start, const std::string_view startValue) {
    std::string_view freq;
    std::optional<Seconds> until;
    long count = -1;
    long interval = 1;
    std::optional<std::string_view> byDay, byMonthDay;
    bool otherParts = false;  // other BY... parts, which may leave periods empty
    while (!rule.empty()) {
        const std::size_t semicolon = rule.find(';');
        const std::string_view part = rule.substr(0, semicolon);
        rule =
            semicolon == std::string_view::npos ? std::string_view() : rule.substr(semicolon + 1);
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = upper(part.substr(0, equals));
        const std::string_view value = part.substr(equals + 1);
        if (key == "FREQ") {
            freq = value;
        } else if (key == "UNTIL") {
            until = wallSeconds(value);
            if (!until) return IcsEventIndex::kNoLimit;
            if (value.size() == 8) *until += 86400;  // a date: through that whole day
        } else if (key == "COUNT" || key == "INTERVAL") {
            long number = 0;
            for (char c : value) {
                if (c < '0' || c > '9' || number > 100000000) return IcsEventIndex::kNoLimit;
                number = number * 10 + (c - '0');
            }
            (key == "COUNT" ? count : interval) = number;
        } else if (key == "BYDAY") {
            byDay = value;
        } else if (key == "BYMONTHDAY") {
            byMonthDay = value;
        } else if (key.rfind("BY", 0) == 0 || key == "RSCALE" || key == "SKIP") {
            otherParts = true;
        }
    }
    if (until) return *until;
    if (count < 0 || interval < 1 || otherParts) return IcsEventIndex::kNoLimit;
    const std::string frequency = upper(freq);
    const bool startsBy28th = startValue.size() >= 8 && startValue.substr(6, 2) <= "28";
    // Periods that hold at least one occurrence each, so COUNT of them and the first, which
    // may hold none after the start, reach the last occurrence.
    Seconds period = 0;
    if (frequency == "DAILY" && !byDay && !byMonthDay) {
        period = 86400;
    } else if (frequency == "WEEKLY" && !byMonthDay) {
        period = 7 * 86400;
    } else if (frequency == "MONTHLY" && !(byDay && byMonthDay) &&
               (byDay        ? everyMonthHoldsDays(*byDay)
                : byMonthDay ? everyMonthHoldsMonthDays(*byMonthDay)
                             : startsBy28th)) {
        period = 31 * 86400;
    } else if (frequency == "YEARLY" && !byDay && !byMonthDay && startValue.size() >= 8 &&
               startValue.substr(4, 4) != "0229") {
        period = 366 * 86400;
    } else {
        return IcsEventIndex::kNoLimit;
    }
    return start + (count + 1) * interval * period;
}

// --- Reading events with libical --------------------------------------------------------------

// One VCALENDAR of the file: the zones it defines, by TZID.
struct CalendarZones {
    std::map<std::string, icaltimezone*, std::less<>> zones;
};

// The zone a TZID names: one defined in the calendar, else the system's zone data; none (read
// as floating) when neither knows it.
icaltimezone* zoneNamed(const CalendarZones& calendar, const char* tzid) {
    auto defined = calendar.zones.find(std::string_view(tzid));
    if (defined != calendar.zones.end()) return defined->second;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

// A date or date-time value with the zone its TZID names: dates and floating times have none.
icaltimetype withZone(icaltimetype value, const CalendarZones& calendar, const char* tzid) {
    if (value.is_date) {
        value.zone = nullptr;
        return value;
    }
    if (icaltime_is_utc(value)) return value;
    value.zone = tzid ? zoneNamed(calendar, tzid) : nullptr;
    return value;
}

icaltimetype resolved(icalproperty* property, icaltimetype value, const CalendarZones& calendar) {
    const char* tzid = nullptr;
    if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        tzid = icalparameter_get_tzid(parameter);
    return withZone(value, calendar, tzid);
}

// The series of one VEVENT; none when it has no start.
std::optional<EventSeries> readEvent(icalcomponent* event, const CalendarZones& zones) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return std::nullopt;
    const icaltimetype startValue = icalproperty_get_dtstart(dtstart);
    if (icaltime_is_null_time(startValue)) return std::nullopt;

    EventSeries series;
    series.start = resolved(dtstart, startValue, zones);
    series.allDay = series.start.is_date;
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype value = icalproperty_get_dtend(p);
        if (!icaltime_is_null_time(value)) series.end = resolved(p, value, zones);
    } else if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        series.duration = icalproperty_get_duration(d);
    }
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY)) {
        const char* text = icalproperty_get_summary(p);
        series.title = text ? text : "";
    }
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_LOCATION_PROPERTY)) {
        const char* text = icalproperty_get_location(p);
        series.location = text ? text : "";
    }
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY))
        series.cancelled = icalproperty_get_status(p) == ICAL_STATUS_CANCELLED;
    if (const char* uid = icalcomponent_get_uid(event)) series.uid = uid;
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype value = icalproperty_get_recurrenceid(p);
        if (!icaltime_is_null_time(value)) {
            series.recurrenceId = resolved(p, value, zones);
            series.isOverride = true;
            return series;  // an override is one occurrence; its own rules are not expanded
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        if (const char* rule = icalproperty_get_value_as_string(p)) series.rules.emplace_back(rule);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
        ExtraDate extra;
        if (!icaltime_is_null_time(value.time)) {
            extra.start = resolved(p, value.time, zones);
        } else if (!icaltime_is_null_time(value.period.start)) {
            extra.start = resolved(p, value.period.start, zones);
            if (!icaltime_is_null_time(value.period.end))
                extra.end = resolved(p, value.period.end, zones);
            else
                extra.duration = value.period.duration;
        } else {
            continue;
        }
        series.extraDates.push_back(extra);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype value = icalproperty_get_exdate(p);
        if (!icaltime_is_null_time(value))
            series.exceptionDates.push_back(resolved(p, value, zones));
    }
    return series;
}

// The lines of the BEGIN lines of a component's text, in order; the first is `firstLine`.
std::vector<int> beginLinesOf(std::string_view text, int firstLine) {
    std::vector<int> lines;
    forEachContentLine(text, firstLine, [&](int number, std::string_view line) {
        if (upper(propertyName(line)) == "BEGIN") lines.push_back(number);
        return true;
    });
    return lines;
}

// The events of one top-level VEVENT (itself and any event inside it, in the order of the
// text), with the problems libical found in them.
std::vector<EventSeries> readEventText(std::string_view text, int firstLine,
                                       const CalendarZones& zones,
                                       std::vector<SourceProblem>& problems) {
    std::vector<EventSeries> events;
    const std::string buffer(text);
    icalcomponent* component = icalparser_parse_string(buffer.c_str());
    if (!component) {
        problems.push_back({{}, firstLine, "event cannot be parsed"});
        return events;
    }
    const std::vector<int> beginLines = beginLinesOf(text, firstLine);
    std::size_t next = 0;
    auto walk = [&](auto&& self, icalcomponent* c) -> void {
        const std::size_t index = next++;
        const int line = index < beginLines.size() ? beginLines[index] : firstLine;
        bool hadErrors = false;
        bool emptyLocation = false;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            const char* errorText = icalproperty_get_xlicerror(p);
            const std::string message = errorText ? errorText : "unreadable line";
            if (auto name = emptyTextProperty(message)) {
                // Valid iCalendar that libical drops.
                emptyLocation = emptyLocation || *name == "LOCATION";
                continue;
            }
            problems.push_back({{}, lineOfError(text, firstLine, line, message), message});
            hadErrors = true;
        }
        if (icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT) {
            auto series = readEvent(c, zones);
            if (series) {
                if (!series->location && emptyLocation) series->location = std::string();
                series->line = line;
                events.push_back(std::move(*series));
            } else if (!hadErrors) {
                problems.push_back({{}, line, "event without a start (DTSTART)"});
            }
        }
        for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            self(self, child);
    };
    walk(walk, component);
    icalcomponent_free(component);
    return events;
}

// The zone a VTIMEZONE defines, with its TZID; none when it defines none.
icaltimezone* readZone(std::string_view text, std::string& tzid) {
    const std::string buffer(text);
    icalcomponent* component = icalparser_parse_string(buffer.c_str());
    if (!component) return nullptr;
    icalproperty* property = icalcomponent_get_first_property(component, ICAL_TZID_PROPERTY);
    const char* name = property ? icalproperty_get_tzid(property) : nullptr;
    if (!name || icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT) {
        icalcomponent_free(component);
        return nullptr;
    }
    tzid = name;
    icaltimezone* zone = icaltimezone_new();
    if (!icaltimezone_set_component(zone, component)) {  // the zone owns the component
        icalcomponent_free(component);
        icaltimezone_free(zone, 1);
        return nullptr;
    }
    return zone;
}

// The name of a VCALENDAR from its own properties, and the problems in them.
void readHeader(std::string_view fileText, const IcsScanner::Calendar& calendar,
                std::optional<std::string>& calendarName, std::vector<SourceProblem>& problems) {
    const std::string buffer = "BEGIN:VCALENDAR\r\n" + calendar.header + "END:VCALENDAR\r\n";
    icalcomponent* header = icalparser_parse_string(buffer.c_str());
    if (!header) return;
    for (icalproperty* p = icalcomponent_get_first_property(header, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(header, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        const std::string message = text ? text : "unreadable line";
        if (emptyTextProperty(message)) continue;
        problems.push_back({{}, lineOfError(fileText, 1, calendar.line, message), message});
    }
    for (icalproperty* p = icalcomponent_get_first_property(header, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(header, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (!calendarName && name && value && upper(name) == "X-WR-CALNAME" && *value)
            calendarName = value;
    }
    icalcomponent_free(header);
}

// --- Occurrences --------------------------------------------------------------------------------

bool overlaps(TimePoint eventStart, TimePoint eventEnd, TimePoint start, TimePoint end) {
    if (eventStart >= end) return false;
    if (eventEnd == eventStart) return eventStart >= start;
    return eventEnd > start;
}

// The end of the occurrence that starts at `wall` (moment `begin`), from the series' DTEND or
// DURATION; all-day events end at local midnight after their last day.
TimePoint endOfOccurrence(const EventSeries& series, const icaltimetype& wall, TimePoint begin) {
    if (series.allDay) {
        int days = 1;
        if (series.end) {
            days = daysBetween(series.start, *series.end);
        } else if (series.duration && !series.duration->is_neg) {
            days = nominalDays(*series.duration) + (exactSeconds(*series.duration) + 86399) / 86400;
        }
        return momentOf(addDays(wall, std::max(days, 1)));
    }
    if (series.end) {
        const auto length = momentOf(*series.end) - momentOf(series.start);
        return begin + std::max(length, decltype(length)::zero());
    }
    if (series.duration && !series.duration->is_neg) {
        const icaltimetype later = addDays(wall, nominalDays(*series.duration));
        return momentOf(later) + seconds{exactSeconds(*series.duration)};
    }
    return begin;
}

long dayNumber(const icaltimetype& t) {
    return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
}

// The start from which `rule` gives the same occurrences as from `start` on every day from
// `targetDay` on: `start` moved on by whole periods of the rule, so that following the rule
// does not walk through the years before. `start` itself for a rule that counts its
// occurrences, and where whole periods would not keep the day of the month.
icaltimetype fastForward(const icalrecurrencetype& rule, icaltimetype start, long targetDay) {
    if (rule.count > 0 || (rule.rscale && *rule.rscale)) return start;
    const long interval = std::max<long>(rule.interval, 1);
    const long startDay = dayNumber(start);
    if (targetDay <= startDay) return start;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
        case ICAL_MINUTELY_RECURRENCE:
        case ICAL_HOURLY_RECURRENCE: {
            // These steps count real time in the event's zone, across its changes of clocks:
            // whole periods keep the wall clock only in UTC.
            if (!icaltime_is_utc(start)) return start;
            const long unit = rule.freq == ICAL_HOURLY_RECURRENCE     ? 3600
                              : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                      : 1;
            const long long span = static_cast<long long>(targetDay - startDay - 1) * 86400;
            const long long steps = span / (unit * interval);
            if (steps <= 0) return start;
            const long long moved = steps * unit * interval;
            icaltime_adjust(&start, static_cast<int>(moved / 86400), 0, 0,
                            static_cast<int>(moved % 86400));
            return start;
        }
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE: {
            const long period = interval * (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
            const long steps = (targetDay - startDay) / period - 1;
            if (steps > 0) icaltime_adjust(&start, static_cast<int>(steps * period), 0, 0, 0);
            return start;
        }
        case ICAL_MONTHLY_RECURRENCE: {
            if (start.day > 28) return start;
            const std::chrono::year_month_day target{
                std::chrono::sys_days{std::chrono::days{targetDay}}};
            const long months =
                (static_cast<int>(target.year()) - start.year) * 12L +
                (static_cast<int>(static_cast<unsigned>(target.month())) - start.month);
            const long steps = months / interval - 1;
            if (steps <= 0) return start;
            const long month0 = start.month - 1 + steps * interval;
            start.year += static_cast<int>(month0 / 12);
            start.month = static_cast<int>(month0 % 12) + 1;
            return start;
        }
        case ICAL_YEARLY_RECURRENCE: {
            if (start.month == 2 && start.day == 29) return start;
            const std::chrono::year_month_day target{
                std::chrono::sys_days{std::chrono::days{targetDay}}};
            const long steps = (static_cast<int>(target.year()) - start.year) / interval - 1;
            if (steps > 0) start.year += static_cast<int>(steps * interval);
            return start;
        }
        default:
            return start;
    }
}

// Every occurrence of one event that overlaps [start, end): its DTSTART, the dates of its
// rules (followed only until the range end) and its RDATEs, without its EXDATEs and without
// the occurrences that an override replaces. With `skipAhead`, rules start close before the
// range instead of at the series' start. False when the series was cut short at
// kMaxOccurrencesPerSeries.
bool expandSeries(const EventSeries& series, TimePoint start, TimePoint end, bool skipAhead,
                  const std::function<void(StoreEvent&&)>& emit) {
    if (series.cancelled) return true;
    std::vector<TimePoint> excluded;
    excluded.reserve(series.exceptionDates.size() + series.replacedDates.size());
    for (const auto& t : series.exceptionDates) excluded.push_back(momentOf(t));
    for (const auto& t : series.replacedDates) excluded.push_back(momentOf(t));
    std::sort(excluded.begin(), excluded.end());
    std::set<TimePoint> seen;

    const TimePoint firstBegin = momentOf(series.start);
    // A timed event with an end lasts the same at every occurrence.
    std::optional<TimePoint::duration> fixedLength;
    if (!series.allDay && series.end)
        fixedLength = std::max(momentOf(*series.end) - firstBegin, TimePoint::duration::zero());
    auto endOf = [&](const icaltimetype& wall, TimePoint begin) {
        return fixedLength ? begin + *fixedLength : endOfOccurrence(series, wall, begin);
    };

    auto offer = [&](const icaltimetype& wall, TimePoint begin, std::optional<TimePoint> finish) {
        if (std::binary_search(excluded.begin(), excluded.end(), begin)) return;
        if (!seen.insert(begin).second) return;
        const TimePoint stop = finish ? std::max(*finish, begin) : endOf(wall, begin);
        if (!overlaps(begin, stop, start, end)) return;
        emit(StoreEvent{series.title, series.location, begin, stop, series.allDay});
    };

    offer(series.start, firstBegin, std::nullopt);
    if (series.isOverride) return true;

    // An occurrence whose wall-clock start (read as UTC) is before `surelyBefore` ends before
    // the range whatever the zone: its moment need not be worked out.
    const auto lengthBound = endOf(series.start, firstBegin) - firstBegin + std::chrono::days(2);
    const Seconds surelyBefore =
        std::chrono::floor<seconds>(start - lengthBound).time_since_epoch().count();
    // With `skipAhead`, the rules start a few days before that rather than at the series' start.
    const long targetDay =
        static_cast<long>(
            std::chrono::floor<std::chrono::days>(start - lengthBound).time_since_epoch().count()) -
        2;

    int followed = 0;
    bool complete = true;
    for (const std::string& text : series.rules) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
        if (rule.freq == ICAL_NO_RECURRENCE) continue;
        const icaltimetype from =
            skipAhead ? fastForward(rule, series.start, targetDay) : series.start;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, from);
        if (!iterator) continue;
        icaltimetype previous = from;
        bool first = true;
        for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(iterator)) {
            // A rule that stands still or runs backwards would never reach the range end.
            if (wallBefore(t, previous) || (!first && !wallBefore(previous, t))) break;
            if (++followed > IcsCalendarFile::kMaxOccurrencesPerSeries) {
                complete = false;
                break;
            }
            first = false;
            previous = t;
            const Seconds wall = Seconds{daysFromCivil(t.year, static_cast<unsigned>(t.month),
                                                       static_cast<unsigned>(t.day))} *
                                     86400 +
                                 t.hour * 3600 + t.minute * 60 + t.second;
            if (wall < surelyBefore) continue;
            t.zone = series.start.zone;
            t.is_date = series.start.is_date;
            const TimePoint begin = momentOf(t);
            if (begin >= end) break;
            offer(t, begin, std::nullopt);
        }
        icalrecur_iterator_free(iterator);
        if (!complete) break;
    }

    for (const ExtraDate& extra : series.extraDates) {
        const TimePoint begin = momentOf(extra.start);
        std::optional<TimePoint> finish;
        if (extra.end) {
            finish = momentOf(*extra.end);
        } else if (extra.duration) {
            finish = momentOf(addDays(extra.start, nominalDays(*extra.duration))) +
                     seconds{exactSeconds(*extra.duration)};
        }
        offer(extra.start, begin, finish);
    }
    return complete;
}

// A top-level VEVENT of the file.
struct Piece {
    std::size_t begin = 0;  // its text in the file
    std::size_t end = 0;
    int line = 0;
    std::uint32_t calendar = 0;
    // For the first event of a UID that has overrides: the index of their RECURRENCE-IDs.
    std::int32_t overrides = -1;
};

// What the scan of a VEVENT tells, where it places the event in time.
struct Placement {
    Seconds first = 0;
    Seconds last = 0;
};

// The span in which the event the scan saw can have occurrences (widened for zones); none
// when the scan cannot tell and the event must be read in full.
std::optional<Placement> placementOf(const IcsScanner::Component& c) {
    if (c.unusual || !c.start.present) return std::nullopt;
    const auto start = wallSeconds(c.start.value);
    if (!start) return std::nullopt;
    Seconds end = *start + 86400;  // a date's day; a date-time without end is covered too
    if (c.end.present) {
        const auto value = wallSeconds(c.end.value);
        if (!value) return std::nullopt;
        end = std::max(*value, *start);
    } else if (c.duration) {
        const auto length = durationSeconds(*c.duration);
        if (!length) return std::nullopt;
        end = *start + std::max<Seconds>(*length, 86400);
    }
    if (c.recurrenceId.present) {
        if (!wallSeconds(c.recurrenceId.value)) return std::nullopt;
        return Placement{*start - kZoneSlack, end + kZoneSlack};
    }
    if (c.hasExtraDates) return Placement{-IcsEventIndex::kNoLimit, IcsEventIndex::kNoLimit};
    Seconds last = end;
    for (std::string_view rule : c.rules) {
        const Seconds ruleLast = ruleEnd(rule, *start, c.start.value);
        if (ruleLast >= IcsEventIndex::kNoLimit) {
            last = IcsEventIndex::kNoLimit;
            break;
        }
        last = std::max(last, ruleLast + (end - *start));
    }
    if (last >= IcsEventIndex::kNoLimit) return Placement{*start - kZoneSlack, last};
    return Placement{*start - kZoneSlack, last + kZoneSlack};
}

// An override as the scan saw it, kept until the file's zones are known.
struct ScannedOverride {
    std::string uid;
    std::string recurrenceId;
    std::string tzid;
    std::uint32_t calendar;
};

}  // namespace

struct IcsCalendarFile::Impl {
    Loading loading = Loading::Indexed;
    std::string path;
    FileBuffer file;        // the file, while events remain to be read from it
    std::string_view text;  // the file without its byte order mark
    std::optional<std::string> calendarName;
    bool readable = false;
    std::vector<icaltimezone*> zones;  // the zones the file defines, owned
    std::vector<CalendarZones> calendars;
    std::vector<Piece> pieces;
    IcsEventIndex index;
    std::vector<std::vector<icaltimetype>> overrideDates;  // RECURRENCE-IDs, by UID

    mutable std::mutex mutex;
    // The events of each piece once read; null until a range needs them.
    mutable std::vector<std::unique_ptr<std::vector<EventSeries>>> events;
    mutable std::vector<SourceProblem> problems;  // at most kMaxProblems, in line order
    mutable std::size_t droppedProblems = 0;
    // The answer to the last range asked, kept while the zone stays the same: the window asks
    // the same range again at every tick of a calendar or weekday.
    struct LastRange {
        TimePoint start, end;
        unsigned environment = 0;
        std::vector<StoreEvent> occurrences;
        std::vector<SourceProblem> problems;
    };
    mutable std::optional<LastRange> lastRange;

    ~Impl() {
        for (icaltimezone* zone : zones) icaltimezone_free(zone, 1);
    }

    // Keeps `more` with the file's problems, in the order of the lines, up to kMaxProblems.
    void addProblems(std::vector<SourceProblem>&& more) const {
        if (more.empty()) return;
        for (SourceProblem& problem : more) {
            problem.path = path;
            problems.push_back(std::move(problem));
        }
        std::stable_sort(
            problems.begin(), problems.end(),
            [](const SourceProblem& a, const SourceProblem& b) { return a.line < b.line; });
        if (problems.size() > kMaxProblems) {
            droppedProblems += problems.size() - kMaxProblems;
            problems.resize(kMaxProblems);
        }
    }

    // The events of piece `number`, read now if not yet.
    const std::vector<EventSeries>& eventsOf(std::uint32_t number) const {
        auto& slot = events[number];
        if (slot) return *slot;
        const Piece& piece = pieces[number];
        std::vector<SourceProblem> found;
        slot = std::make_unique<std::vector<EventSeries>>(
            readEventText(text.substr(piece.begin, piece.end - piece.begin), piece.line,
                          calendars[piece.calendar], found));
        addProblems(std::move(found));
        if (piece.overrides >= 0 && !slot->empty() && !slot->front().isOverride)
            slot->front().replacedDates = overrideDates[static_cast<std::size_t>(piece.overrides)];
        return *slot;
    }
};

IcsCalendarFile::IcsCalendarFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
IcsCalendarFile::~IcsCalendarFile() = default;

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::read(const std::filesystem::path& path,
                                                             Loading loading) {
    auto impl = std::make_unique<Impl>();
    impl->loading = loading;
    impl->path = path.string();
    auto finish = [&]() {
        return std::shared_ptr<const IcsCalendarFile>(new IcsCalendarFile(std::move(impl)));
    };

    std::string error;
    std::optional<FileBuffer> content = FileBuffer::read(path, kMaxFileSize, error);
    if (!content) {
        impl->addProblems({{{}, 0, error}});
        return finish();
    }
    impl->file = std::move(*content);
    std::string_view text = impl->file.text();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    impl->text = text;

    // The scan: where each event lies, or that it must be read now.
    struct Zone {
        std::size_t begin, end;
        std::uint32_t calendar;
    };
    std::vector<Zone> zonePieces;
    std::vector<std::uint32_t> readNow;
    std::vector<std::optional<Placement>> placements;
    // The UID of each piece that is no override, as scanned: in the text, or kept aside when
    // it was folded.
    std::vector<std::string_view> uids;
    std::deque<std::string> foldedUids;
    const std::string_view whole = text;
    // Room for as many events as a file of this size usually holds.
    const std::size_t expected = text.size() / 256 + 16;
    impl->pieces.reserve(expected);
    placements.reserve(expected);
    uids.reserve(expected);
    std::vector<ScannedOverride> overrides;
    IcsScanner scanner;
    IcsScanner::Result scan = scanner.scan(text, [&](const IcsScanner::Component& c) {
        if (c.rejected) return;
        const auto calendar = static_cast<std::uint32_t>(c.calendar);
        if (c.kind == "VTIMEZONE") {
            zonePieces.push_back({c.textBegin, c.textEnd, calendar});
            return;
        }
        if (c.kind != "VEVENT") return;
        const auto pieceIndex = static_cast<std::uint32_t>(impl->pieces.size());
        impl->pieces.push_back(Piece{c.textBegin, c.textEnd, c.line, calendar, -1});
        std::optional<Placement> placement;
        if (loading == Loading::Indexed) placement = placementOf(c);
        placements.push_back(placement);
        uids.emplace_back();
        if (!placement) {
            readNow.push_back(pieceIndex);
        } else if (c.recurrenceId.present) {
            if (c.uid && !c.uid->empty())
                overrides.push_back({std::string(*c.uid), std::string(c.recurrenceId.value),
                                     std::string(c.recurrenceId.tzid), calendar});
        } else if (c.uid) {
            const std::string_view uid = *c.uid;
            const bool inText = uid.data() >= whole.data() &&
                                uid.data() + uid.size() <= whole.data() + whole.size();
            uids.back() = inText ? uid : std::string_view(foldedUids.emplace_back(uid));
        }
    });
    std::vector<SourceProblem> problems = std::move(scan.problems);
    if (scan.broken) {
        impl->pieces.clear();
        impl->addProblems({*scan.broken});
        impl->file.release();
        impl->text = {};
        return finish();
    }

    icalerror_set_errors_are_fatal(0);
    impl->readable = true;
    impl->calendars.resize(scan.calendars.size());
    for (const Zone& zone : zonePieces) {
        std::string tzid;
        icaltimezone* defined = readZone(text.substr(zone.begin, zone.end - zone.begin), tzid);
        if (!defined) continue;
        impl->zones.push_back(defined);
        impl->calendars[zone.calendar].zones[tzid] = defined;
    }
    for (const IcsScanner::Calendar& calendar : scan.calendars)
        readHeader(text, calendar, impl->calendarName, problems);

    // Events the scan cannot place are read now, so their problems are known at once.
    impl->events.resize(impl->pieces.size());
    for (std::uint32_t pieceIndex : readNow) {
        const Piece& piece = impl->pieces[pieceIndex];
        impl->events[pieceIndex] = std::make_unique<std::vector<EventSeries>>(
            readEventText(text.substr(piece.begin, piece.end - piece.begin), piece.line,
                          impl->calendars[piece.calendar], problems));
    }

    // Each override replaces an occurrence of the first event of its UID.
    std::unordered_map<std::string_view, std::size_t> overridden;
    std::deque<std::string> overriddenUids;
    auto dateListOf = [&](const std::string& uid) -> std::vector<icaltimetype>& {
        if (auto found = overridden.find(uid); found != overridden.end())
            return impl->overrideDates[found->second];
        auto [it, added] =
            overridden.try_emplace(overriddenUids.emplace_back(uid), impl->overrideDates.size());
        if (added) impl->overrideDates.emplace_back();
        return impl->overrideDates[it->second];
    };
    for (const ScannedOverride& o : overrides) {
        const icaltimetype value = icaltime_from_string(o.recurrenceId.c_str());
        if (icaltime_is_null_time(value)) continue;
        dateListOf(o.uid).push_back(withZone(value, impl->calendars[o.calendar],
                                             o.tzid.empty() ? nullptr : o.tzid.c_str()));
    }
    for (std::uint32_t pieceIndex : readNow) {
        for (const EventSeries& series : *impl->events[pieceIndex]) {
            if (series.isOverride && !series.uid.empty())
                dateListOf(series.uid).push_back(series.recurrenceId);
        }
    }
    if (!overridden.empty()) {
        std::unordered_set<std::string_view> served;
        for (std::uint32_t p = 0; p < impl->pieces.size(); ++p) {
            // Only UIDs with overrides matter; the first event of each takes them.
            auto serve = [&](std::string_view uid) -> std::int32_t {
                auto found = overridden.find(uid);
                if (found == overridden.end() || !served.insert(found->first).second) return -1;
                return static_cast<std::int32_t>(found->second);
            };
            if (auto& read = impl->events[p]) {
                for (EventSeries& series : *read) {
                    if (series.isOverride) continue;
                    if (const std::int32_t list = serve(series.uid); list >= 0)
                        series.replacedDates = impl->overrideDates[static_cast<std::size_t>(list)];
                }
            } else if (!uids[p].empty()) {
                impl->pieces[p].overrides = serve(uids[p]);
            }
        }
    }

    impl->index.reserve(impl->pieces.size());
    for (std::uint32_t p = 0; p < impl->pieces.size(); ++p) {
        if (placements[p])
            impl->index.add(p, placements[p]->first, placements[p]->last);
        else
            impl->index.addEverywhere(p);
    }
    impl->index.seal();
    if (loading == Loading::Full) {
        impl->file.release();
        impl->text = {};
    }
    icalerror_clear_errno();
    impl->addProblems(std::move(problems));
    return finish();
}

const std::optional<std::string>& IcsCalendarFile::calendarName() const {
    return m_impl->calendarName;
}

bool IcsCalendarFile::readable() const { return m_impl->readable; }

std::vector<SourceProblem> IcsCalendarFile::problems() const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<SourceProblem> result = m_impl->problems;
    if (m_impl->droppedProblems > 0) {
        result.push_back(
            {m_impl->path, 0,
             std::to_string(m_impl->droppedProblems) + " more problems are not shown"});
    }
    return result;
}

void IcsCalendarFile::expandOccurrences(TimePoint start, TimePoint end,
                                        const std::function<void(StoreEvent&&)>& emit,
                                        std::vector<SourceProblem>& rangeProblems) const {
    std::lock_guard lock(m_impl->mutex);
    auto& last = m_impl->lastRange;
    const unsigned environment = environmentGeneration();
    if (!last || last->start != start || last->end != end || last->environment != environment) {
        last = Impl::LastRange{start, end, environment, {}, {}};
        using std::chrono::floor;
        const Seconds from = floor<seconds>(start).time_since_epoch().count();
        const Seconds to = floor<seconds>(end).time_since_epoch().count() + 1;
        const bool skipAhead = m_impl->loading == Loading::Indexed;
        icalerror_set_errors_are_fatal(0);
        auto keep = [&last](StoreEvent&& event) { last->occurrences.push_back(std::move(event)); };
        for (std::uint32_t piece : m_impl->index.itemsTouching(from, to)) {
            for (const EventSeries& series : m_impl->eventsOf(piece)) {
                if (expandSeries(series, start, end, skipAhead, keep)) continue;
                last->problems.push_back(
                    {m_impl->path, series.line,
                     "repeating event \"" + series.title + "\" has more than " +
                         std::to_string(kMaxOccurrencesPerSeries) +
                         " occurrences up to the end of the range; the later ones are left out"});
            }
        }
        icalerror_clear_errno();
    }
    for (const StoreEvent& event : last->occurrences) emit(StoreEvent(event));
    rangeProblems.insert(rangeProblems.end(), last->problems.begin(), last->problems.end());
}

}  // namespace dorvane
