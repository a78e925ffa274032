#include "calendar/ics/IcsEventReader.h"

#include <cctype>
#include <mutex>
#include <set>

#include "calendar/ics/IcsText.h"
#include "calendar/ics/IcsWallClock.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::ics {
namespace {

// Text of a calendar file with the number of its first line in the file.
struct NumberedText {
    std::string_view text;
    int firstNumber;
};

// What libical reports about a line it cannot read, as an X-LIC-ERROR property. The same
// property in the text itself is a note earlier software stored (some stores add one for every
// empty property they serve): it says nothing about this reading, so it is renamed before
// parsing and not taken for a problem.
constexpr std::string_view kErrorProperty = "X-LIC-ERROR";
constexpr std::string_view kStoredNoteProperty = "X-STORED-NOTE";

// `text` with each stored X-LIC-ERROR line renamed kStoredNoteProperty.
std::string withStoredNotesRenamed(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    WrittenLines lines(text);
    WrittenLine line;
    while (lines.next(line)) {
        std::string_view written = line.whole;
        const std::string_view first = line.first;
        if (first.size() > kErrorProperty.size() &&
            equalsUpper(first.substr(0, kErrorProperty.size()), kErrorProperty) &&
            (first[kErrorProperty.size()] == ';' || first[kErrorProperty.size()] == ':')) {
            result.append(kStoredNoteProperty);
            written.remove_prefix(kErrorProperty.size());
        }
        result.append(written);
    }
    return result;
}

// Whether a stored note says the event's LOCATION was empty: the store that added it dropped
// the property, and the event has an empty location.
bool notesEmptyLocation(icalcomponent* event) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name && value && equalsUpper(name, kStoredNoteProperty) &&
            std::string_view(value).rfind("No value for LOCATION", 0) == 0)
            return true;
    }
    return false;
}

// The first SUMMARY and LOCATION of the component whose BEGIN is line `beginLine` of
// `numbered`, unfolded, with their values as written (those of components inside it are not
// its own).
struct WrittenTexts {
    std::optional<std::string> summary, location;
};

WrittenTexts writtenTextsOf(NumberedText numbered, int beginLine) {
    WrittenTexts found;
    const std::string_view text = numbered.text;
    int depth = 0;
    std::string current;
    int currentNumber = 0;
    // Takes the line in `current`; false once the component has ended.
    auto take = [&]() {
        if (current.empty() || currentNumber < beginLine) return true;
        const std::string name = upperAscii(propertyName(current));
        if (name == "BEGIN") return ++depth, true;
        if (name == "END") return --depth > 0;
        if (depth != 1) return true;
        std::optional<std::string>* slot =
            name == "SUMMARY" ? &found.summary : (name == "LOCATION" ? &found.location : nullptr);
        if (slot && !*slot) {
            if (const std::optional<std::string_view> value = valueAsWritten(current))
                *slot = std::string(*value);
        }
        return true;
    };
    WrittenLines lines(text, numbered.firstNumber);
    WrittenLine line;
    while (lines.next(line)) {
        if (line.stray()) {
            current.append(line.first.substr(1));
            continue;
        }
        if (!take()) return found;
        current.clear();
        appendUnfolded(current, line.whole);
        currentNumber = line.number;
    }
    take();
    return found;
}

// A text as written, where libical read it without the spaces around it; `read` when the
// written value is no plain text or says something else.
std::optional<std::string> asWritten(const std::optional<std::string>& read,
                                     const std::optional<std::string>& written) {
    if (!written) return read;
    std::optional<std::string> text = unescapedText(*written);
    if (!text) return read;
    const std::string_view bare = trimmed(*text);
    // libical drops an empty value with its property.
    if (read ? bare == *read : bare.empty()) return text;
    return read;
}

// The line of the first property within the component that begins at line `beginLine` of
// `numbered` whose upper-case name `matches`; the component's first line when none does.
template <typename Matches>
int lineOfProperty(NumberedText numbered, int beginLine, Matches matches) {
    int found = beginLine;
    forEachContentLine(numbered.text, numbered.firstNumber, [&](int number, std::string_view line) {
        if (number <= beginLine) return true;
        const std::string name = upperAscii(propertyName(line));
        if (name == "BEGIN" || name == "END") return false;
        if (matches(name)) {
            found = number;
            return false;
        }
        return true;
    });
    return found;
}

// The line of the property that a libical error message names (by its upper-case words).
int lineOfError(NumberedText numbered, int beginLine, const std::string& message) {
    std::set<std::string, std::less<>> words;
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
    return lineOfProperty(numbered, beginLine,
                          [&](const std::string& name) { return words.count(name) > 0; });
}

// What an error libical left in place of a line means for the event.
enum class ErrorMeaning {
    Ignorable,      // a property or parameter the reader does not use
    EmptyLocation,  // an empty LOCATION, which libical drops though it is valid
    Problem,        // the event is changed or lost
};

// The properties an event is read from (besides its texts, whose only error is an empty value,
// which is valid). An error in any other property loses nothing: iCalendar lets a reader
// ignore X- and IANA properties it does not use, and unknown components.
bool isPropertyRead(std::string_view name) {
    static const std::set<std::string, std::less<>> read = {"DTSTART",       "DTEND",  "DURATION",
                                                            "RRULE",         "RDATE",  "EXDATE",
                                                            "RECURRENCE-ID", "STATUS", "UID"};
    return read.count(name) > 0;
}

// The property a value error of libical names: "No value for NAME property. ..." or "Can't
// parse as TYPE value in NAME property. ..."; X- properties are all named "X".
std::string_view propertyOfValueError(std::string_view message) {
    const std::size_t end = message.find(" property");
    if (end == std::string_view::npos || end == 0) return {};
    const std::size_t space = message.rfind(' ', end - 1);
    if (space == std::string_view::npos) return {};
    return message.substr(space + 1, end - space - 1);
}

ErrorMeaning meaningOf(icalproperty* error, std::string_view message) {
    icalparameter* type = icalproperty_get_first_parameter(error, ICAL_XLICERRORTYPE_PARAMETER);
    switch (type ? icalparameter_get_xlicerrortype(type) : ICAL_XLICERRORTYPE_NONE) {
        case ICAL_XLICERRORTYPE_VALUEPARSEERROR: {
            const std::string_view property = propertyOfValueError(message);
            if (property == "LOCATION" && message.rfind("No value", 0) == 0)
                return ErrorMeaning::EmptyLocation;
            return isPropertyRead(property) ? ErrorMeaning::Problem : ErrorMeaning::Ignorable;
        }
        case ICAL_XLICERRORTYPE_PROPERTYPARSEERROR:
            // A property name libical does not know: not one of those read.
            return ErrorMeaning::Ignorable;
        case ICAL_XLICERRORTYPE_PARAMETERNAMEPARSEERROR: {
            // The property is kept without that parameter: that loses something only for the
            // parameters that change how a time is read ("Can't parse parameter name: TZID").
            const std::size_t colon = message.rfind(": ");
            const std::string name =
                upperAscii(colon == std::string_view::npos ? "" : message.substr(colon + 2));
            return name == "TZID" || name == "VALUE" || name == "RANGE" ? ErrorMeaning::Problem
                                                                        : ErrorMeaning::Ignorable;
        }
        default:
            return ErrorMeaning::Problem;
    }
}

// The zone a TZID names: one defined in the calendar, else the system's zone data, by its own
// name or by the Windows zone name some writers use without defining it; none (read as
// floating) when neither knows it.
icaltimezone* zoneNamed(const ZonesByTzid& calendar, const char* tzid) {
    auto defined = calendar.find(std::string_view(tzid));
    if (defined != calendar.end()) return defined->second;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return zone;
    if (const std::optional<std::string> id = zoneIdOfWindowsName(tzid))
        return icaltimezone_get_builtin_timezone(id->c_str());
    return nullptr;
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

// What is wrong in one event, by the property that says it.
struct EventProblem {
    std::string property;
    std::string message;
};

// Reads the times of one event with their zones, noting what is wrong with them.
struct TimeReader {
    const ZonesByTzid& zones;
    std::vector<EventProblem> problems;
    bool reportedUnknownZone = false;

    icaltimetype operator()(icalproperty* property, icaltimetype value) {
        const char* tzid = nullptr;
        if (icalparameter* parameter =
                icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER))
            tzid = icalparameter_get_tzid(parameter);
        value = withZone(value, zones, tzid);
        if (tzid && !value.is_date && !icaltime_is_utc(value) && !value.zone &&
            !reportedUnknownZone) {
            reportedUnknownZone = true;
            report(property, "unknown time zone \"" + std::string(tzid) +
                                 "\"; its times are read in the local zone");
        }
        return value;
    }

    void report(icalproperty* property, std::string message) {
        const char* name = icalproperty_get_property_name(property);
        problems.push_back({name ? name : "", std::move(message)});
    }
};

// The series of one VEVENT; none when it has no start.
std::optional<IcsEvent> readEvent(icalcomponent* event, TimeReader& resolved) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return std::nullopt;
    const icaltimetype startValue = icalproperty_get_dtstart(dtstart);
    if (icaltime_is_null_time(startValue)) return std::nullopt;

    if (!isRealTime(startValue)) {
        resolved.report(
            dtstart, "DTSTART " + wallText(startValue) + " is not a date; the event is left out");
        return std::nullopt;
    }

    IcsEvent series;
    series.start = resolved(dtstart, startValue);
    series.allDay = series.start.is_date;
    const std::string endsEarly =
        series.allDay ? "the event ends before it starts; it is listed on its first day only"
                      : "the event ends before it starts; it is listed as lasting no time";
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype value = icalproperty_get_dtend(p);
        if (!icaltime_is_null_time(value)) {
            series.end = resolved(p, value);
            if (momentOf(*series.end) < momentOf(series.start)) resolved.report(p, endsEarly);
        }
    } else if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        series.duration = icalproperty_get_duration(d);
        if (series.duration->is_neg && !icaldurationtype_is_null_duration(*series.duration))
            resolved.report(d, endsEarly);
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
    EventDetails details{series.uid, std::nullopt};
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY)) {
        const char* text = icalproperty_get_description(p);
        details.description = text ? text : "";
    }
    series.details = std::make_shared<const EventDetails>(std::move(details));
    if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype value = icalproperty_get_recurrenceid(p);
        if (!icaltime_is_null_time(value)) {
            series.recurrenceId = resolved(p, value);
            series.isOverride = true;
            if (icalparameter* range = icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER))
                series.thisAndFuture = icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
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
        RecurrenceDate rdate;
        if (!icaltime_is_null_time(value.time)) {
            rdate.start = resolved(p, value.time);
        } else if (!icaltime_is_null_time(value.period.start)) {
            rdate.start = resolved(p, value.period.start);
            if (!icaltime_is_null_time(value.period.end))
                rdate.end = resolved(p, value.period.end);
            else
                rdate.duration = value.period.duration;
        } else {
            continue;
        }
        series.rdates.push_back(rdate);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype value = icalproperty_get_exdate(p);
        if (!icaltime_is_null_time(value)) series.exdates.push_back(resolved(p, value));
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
    const std::string buffer = withStoredNotesRenamed(text);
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
        const bool isEvent = icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT;
        bool hadErrors = false;
        bool emptyLocation = false;
        // Only events are read: what is wrong in their alarms or in unknown components loses
        // nothing.
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
             p && isEvent; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
            const char* errorText = icalproperty_get_xlicerror(p);
            const std::string message = errorText ? errorText : "unreadable line";
            const ErrorMeaning meaning = meaningOf(p, message);
            emptyLocation = emptyLocation || meaning == ErrorMeaning::EmptyLocation;
            if (meaning != ErrorMeaning::Problem) continue;
            problems.push_back({{}, lineOfError({text, firstLine}, line, message), message});
            hadErrors = true;
        }
        if (isEvent) {
            TimeReader resolved{zones, {}, false};
            auto series = readEvent(c, resolved);
            for (const EventProblem& problem : resolved.problems) {
                const int at = lineOfProperty(
                    {text, firstLine}, line,
                    [&](const std::string& name) { return name == problem.property; });
                problems.push_back({{}, at, problem.message});
            }
            hadErrors = hadErrors || !resolved.problems.empty();
            if (series) {
                const WrittenTexts written = writtenTextsOf({text, firstLine}, line);
                std::optional<std::string> title = asWritten(series->title, written.summary);
                series->title = title ? std::move(*title) : std::string();
                series->location = asWritten(series->location, written.location);
                if (!series->location && (emptyLocation || notesEmptyLocation(c)))
                    series->location = std::string();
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

icaltimezone* readZone(std::string_view text, std::string& tzid,
                       std::optional<std::string>& problem) {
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
    int repeating = 0;
    for (icalcomponent* observance =
             icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         observance; observance = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        if (icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY)) ++repeating;
    }
    if (repeating > kMaxRepeatingObservances) {
        problem = "time zone \"" + tzid + "\" has " + std::to_string(repeating) +
                  " observances with a rule, more than the " +
                  std::to_string(kMaxRepeatingObservances) + " read; its definition is not used";
        icalcomponent_free(component);
        return nullptr;
    }
    icaltimezone* zone = icaltimezone_new();
    if (!icaltimezone_set_component(zone, component)) {  // the zone owns the component
        icalcomponent_free(component);
        icaltimezone_free(zone, 1);
        return nullptr;
    }
    return zone;
}

namespace {

// Calendar headers known to hold no name and nothing wrong: the files of a folder written by one
// program repeat one header, which is then parsed once. A few are kept, for any thread.
struct CleanHeaders {
    static constexpr std::size_t kMost = 64;
    std::mutex mutex;
    std::set<std::string, std::less<>> texts;
};

CleanHeaders& cleanHeaders() {
    static auto* shared = new CleanHeaders;  // never destroyed: files may be read at exit
    return *shared;
}

}  // namespace

void readCalendarProperties(std::string_view fileText, const IcsScanner::Calendar& calendar,
                            std::optional<std::string>& calendarName,
                            std::vector<SourceProblem>& problems) {
    CleanHeaders& clean = cleanHeaders();
    {
        std::lock_guard lock(clean.mutex);
        if (clean.texts.contains(calendar.header)) return;
    }
    const std::string buffer =
        "BEGIN:VCALENDAR\r\n" + withStoredNotesRenamed(calendar.header) + "END:VCALENDAR\r\n";
    icalcomponent* header = icalparser_parse_string(buffer.c_str());
    if (!header) return;
    bool told = false;  // a problem or a name
    for (icalproperty* p = icalcomponent_get_first_property(header, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(header, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        const std::string message = text ? text : "unreadable line";
        if (meaningOf(p, message) != ErrorMeaning::Problem) continue;
        problems.push_back({{}, lineOfError({fileText, 1}, calendar.line, message), message});
        told = true;
    }
    for (icalproperty* p = icalcomponent_get_first_property(header, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(header, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name && value && upperAscii(name) == "X-WR-CALNAME" && *value) {
            if (!calendarName) calendarName = value;
            told = true;
        }
    }
    icalcomponent_free(header);
    if (told) return;
    std::lock_guard lock(clean.mutex);
    if (clean.texts.size() < CleanHeaders::kMost) clean.texts.emplace(calendar.header);
}

bool isRealTime(const icaltimetype& t) {
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > icaltime_days_in_month(t.month, t.year))
        return false;
    return t.is_date || (t.hour <= 23 && t.minute <= 59 && t.second <= 60);
}

icaltimetype readTime(const std::string& value, std::string_view tzid, const ZonesByTzid& zones) {
    const icaltimetype time = icaltime_from_string(value.c_str());
    if (icaltime_is_null_time(time)) return time;
    return withZoneOf(time, tzid, zones);
}

icaltimetype withZoneOf(icaltimetype time, std::string_view tzid, const ZonesByTzid& zones) {
    const std::string name(tzid);
    return withZone(time, zones, name.empty() ? nullptr : name.c_str());
}

}  // namespace dorvane::ics
