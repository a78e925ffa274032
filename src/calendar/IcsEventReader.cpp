#include "calendar/IcsEventReader.h"

#include <cctype>
#include <set>

#include "calendar/IcsText.h"

namespace dorvane::ics {
namespace {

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
        const std::string name = upperAscii(propertyName(line));
        if (name == "BEGIN" || name == "END") return false;
        if (words.count(name)) {
            found = number;
            return false;
        }
        return true;
    });
    return found;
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

// The zone a TZID names: one defined in the calendar, else the system's zone data; none (read
// as floating) when neither knows it.
icaltimezone* zoneNamed(const ZonesByTzid& calendar, const char* tzid) {
    auto defined = calendar.find(std::string_view(tzid));
    if (defined != calendar.end()) return defined->second;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

// A date or date-time value with the zone its TZID names: dates and floating times have none.
icaltimetype withZone(icaltimetype value, const ZonesByTzid& calendar, const char* tzid) {
    if (value.is_date) {
        value.zone = nullptr;
        return value;
    }
    if (icaltime_is_utc(value)) return value;
    value.zone = tzid ? zoneNamed(calendar, tzid) : nullptr;
    return value;
}

icaltimetype resolved(icalproperty* property, icaltimetype value, const ZonesByTzid& calendar) {
    const char* tzid = nullptr;
    if (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
        tzid = icalparameter_get_tzid(parameter);
    return withZone(value, calendar, tzid);
}

// The series of one VEVENT; none when it has no start.
std::optional<IcsEvent> readEvent(icalcomponent* event, const ZonesByTzid& zones) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return std::nullopt;
    const icaltimetype startValue = icalproperty_get_dtstart(dtstart);
    if (icaltime_is_null_time(startValue)) return std::nullopt;

    IcsEvent series;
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
        if (upperAscii(propertyName(line)) == "BEGIN") lines.push_back(number);
        return true;
    });
    return lines;
}

}  // namespace

std::vector<IcsEvent> readEvents(std::string_view text, int firstLine, const ZonesByTzid& zones,
                                 std::vector<SourceProblem>& problems) {
    std::vector<IcsEvent> events;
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

void readCalendarProperties(std::string_view fileText, const IcsScanner::Calendar& calendar,
                            std::optional<std::string>& calendarName,
                            std::vector<SourceProblem>& problems) {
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
        if (!calendarName && name && value && upperAscii(name) == "X-WR-CALNAME" && *value)
            calendarName = value;
    }
    icalcomponent_free(header);
}

icaltimetype readTime(const std::string& value, std::string_view tzid, const ZonesByTzid& zones) {
    const icaltimetype time = icaltime_from_string(value.c_str());
    if (icaltime_is_null_time(time)) return time;
    const std::string name(tzid);
    return withZone(time, zones, name.empty() ? nullptr : name.c_str());
}

}  // namespace dorvane::ics
