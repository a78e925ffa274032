#include "calendar/IcsCalendarFile.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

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
};

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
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

// A component at the top of a VCALENDAR (an event, a zone, ...) as a range of the text, so it
// can be parsed on its own: parsing a large file piece by piece is much faster and keeps only
// one piece's libical tree in memory.
struct Piece {
    std::string kind;        // VEVENT, VTIMEZONE, ...
    std::size_t begin = 0;   // offset of its BEGIN line
    std::size_t end = 0;     // offset after its END line
    int line = 0;            // the line of its BEGIN
    std::size_t firstBegin;  // the index of its BEGIN in Structure::beginLines
};

// The properties of a VCALENDAR itself, and its pieces.
struct CalendarText {
    std::string header;  // the VCALENDAR's own property lines
    int line = 0;
    std::size_t firstBegin = 0;
    std::vector<Piece> pieces;
};

struct Structure {
    std::vector<int> beginLines;  // the line of every BEGIN, in the order of the file
    std::vector<CalendarText> calendars;
    std::optional<SourceProblem> broken;
};

// Checks that BEGIN and END lines pair up, and finds the calendars and their pieces.
Structure scanStructure(std::string_view text) {
    Structure result;
    std::vector<std::pair<std::string, int>> open;
    bool seenContent = false;
    bool inHeaderProperty = false;
    std::size_t pos = 0;
    int number = 0;
    while (pos < text.size() && !result.broken) {
        const std::size_t lineStart = pos;
        std::size_t next = text.find('\n', pos);
        if (next == std::string_view::npos) next = text.size();
        std::string_view line = text.substr(pos, next - pos);
        pos = std::min(next + 1, text.size());
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == ' ' || line.front() == '\t') {
            if (inHeaderProperty) result.calendars.back().header.append(line).append("\r\n");
            continue;
        }
        inHeaderProperty = false;
        const std::string name = upper(propertyName(line));
        const std::size_t colon = line.find(':');
        const std::string value =
            colon == std::string_view::npos ? "" : upper(trimRight(line.substr(colon + 1)));
        if (!seenContent) {
            seenContent = true;
            if (name != "BEGIN" || value != "VCALENDAR") {
                result.broken = SourceProblem{{}, number, "not an iCalendar file"};
                break;
            }
        }
        if (name == "BEGIN") {
            open.emplace_back(value, number);
            const std::size_t index = result.beginLines.size();
            result.beginLines.push_back(number);
            if (open.size() == 1) {
                result.calendars.push_back(CalendarText{{}, number, index, {}});
            } else if (open.size() == 2) {
                result.calendars.back().pieces.push_back(Piece{value, lineStart, 0, number, index});
            }
        } else if (name == "END") {
            if (open.empty() || open.back().first != value) {
                result.broken = SourceProblem{
                    {},
                    number,
                    open.empty() ? "END:" + value + " without BEGIN"
                                 : "END:" + value + " does not close BEGIN:" + open.back().first +
                                       " of line " + std::to_string(open.back().second)};
                break;
            }
            if (open.size() == 2) result.calendars.back().pieces.back().end = pos;
            open.pop_back();
        } else if (open.size() == 1) {
            result.calendars.back().header.append(line).append("\r\n");
            inHeaderProperty = true;
        }
    }
    if (result.broken) return result;
    if (!seenContent) {
        result.broken = SourceProblem{{}, 0, "empty file, not an iCalendar file"};
    } else if (!open.empty()) {
        result.broken = SourceProblem{
            {}, open.back().second, "BEGIN:" + open.back().first + " is never closed"};
    }
    return result;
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

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    const bool failed = std::ferror(file);
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        error = std::strerror(readErrno);
        return std::nullopt;
    }
    return content;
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

// Reads iCalendar text into events, zones and problems, one piece at a time.
class Reader {
public:
    Reader(std::string_view text, const Structure& structure)
        : m_text(text), m_structure(structure) {}

    void read(std::vector<EventSeries>& events, std::vector<icaltimezone*>& zones,
              std::optional<std::string>& calendarName, std::vector<SourceProblem>& problems) {
        m_problems = &problems;
        std::map<std::string, std::size_t> masters;  // UID → index of its main event
        std::vector<std::pair<std::string, icaltimetype>> overrides;
        for (const CalendarText& calendar : m_structure.calendars) {
            readHeader(calendar, calendarName);
            // Zones first: an event may name a zone defined further down.
            m_fileZones.clear();
            for (const Piece& piece : calendar.pieces) {
                if (piece.kind == "VTIMEZONE") readZone(piece, zones);
            }
            for (const Piece& piece : calendar.pieces) {
                if (piece.kind != "VEVENT") continue;
                icalcomponent* component = parse(piece);
                if (!component) {
                    m_problems->push_back({{}, piece.line, "event cannot be parsed"});
                    continue;
                }
                std::size_t next = piece.firstBegin;
                walk(component, piece, next,
                     [&](icalcomponent* c, int line, bool hadErrors,
                         const std::set<std::string>& emptyTexts) {
                         if (icalcomponent_isa(c) != ICAL_VEVENT_COMPONENT) return;
                         std::optional<icaltimetype> recurrenceId;
                         auto series = readEvent(c, recurrenceId);
                         if (!series) {
                             if (!hadErrors)
                                 m_problems->push_back(
                                     {{}, line, "event without a start (DTSTART)"});
                             return;
                         }
                         if (!series->location && emptyTexts.count("LOCATION"))
                             series->location = std::string();
                         const char* uid = icalcomponent_get_uid(c);
                         const std::string key = uid ? uid : "";
                         if (recurrenceId) {
                             if (!key.empty()) overrides.emplace_back(key, *recurrenceId);
                         } else if (!key.empty()) {
                             masters.emplace(key, events.size());
                         }
                         events.push_back(std::move(*series));
                     });
                icalcomponent_free(component);
            }
        }
        for (const auto& [uid, recurrenceId] : overrides) {
            auto master = masters.find(uid);
            if (master != masters.end())
                events[master->second].replacedDates.push_back(recurrenceId);
        }
    }

private:
    icalcomponent* parse(const Piece& piece) {
        m_buffer.assign(m_text.substr(piece.begin, piece.end - piece.begin));
        return icalparser_parse_string(m_buffer.c_str());
    }

    // The VCALENDAR's own properties: its name, and the errors in them.
    void readHeader(const CalendarText& calendar, std::optional<std::string>& calendarName) {
        m_buffer = "BEGIN:VCALENDAR\r\n" + calendar.header + "END:VCALENDAR\r\n";
        icalcomponent* header = icalparser_parse_string(m_buffer.c_str());
        if (!header) return;
        for (icalproperty* p = icalcomponent_get_first_property(header, ICAL_XLICERROR_PROPERTY); p;
             p = icalcomponent_get_next_property(header, ICAL_XLICERROR_PROPERTY)) {
            const char* text = icalproperty_get_xlicerror(p);
            const std::string message = text ? text : "unreadable line";
            if (emptyTextProperty(message)) continue;
            m_problems->push_back({{}, lineOfError(m_text, 1, calendar.line, message), message});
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

    // Visits every component of a piece in the order of the file with the line of its BEGIN,
    // and reports the errors libical left in it.
    template <typename Visit>
    void walk(icalcomponent* component, const Piece& piece, std::size_t& next, Visit&& visit) {
        const std::size_t index = next++;
        const int line =
            index < m_structure.beginLines.size() ? m_structure.beginLines[index] : piece.line;
        bool hadErrors = false;
        std::set<std::string> emptyTexts;
        for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
             p; p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
            const char* text = icalproperty_get_xlicerror(p);
            const std::string message = text ? text : "unreadable line";
            if (auto name = emptyTextProperty(message)) {
                emptyTexts.insert(*name);  // valid iCalendar that libical drops
                continue;
            }
            const std::string_view pieceText = m_text.substr(piece.begin, piece.end - piece.begin);
            m_problems->push_back({{}, lineOfError(pieceText, piece.line, line, message), message});
            hadErrors = true;
        }
        visit(component, line, hadErrors, emptyTexts);
        for (icalcomponent* child =
                 icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
             child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            walk(child, piece, next, visit);
    }

    void readZone(const Piece& piece, std::vector<icaltimezone*>& zones) {
        icalcomponent* component = parse(piece);
        if (!component) return;
        icalproperty* tzid = icalcomponent_get_first_property(component, ICAL_TZID_PROPERTY);
        const char* name = tzid ? icalproperty_get_tzid(tzid) : nullptr;
        if (!name || icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT) {
            icalcomponent_free(component);
            return;
        }
        const std::string key = name;
        icaltimezone* zone = icaltimezone_new();
        if (!icaltimezone_set_component(zone, component)) {  // the zone owns the component
            icalcomponent_free(component);
            icaltimezone_free(zone, 1);
            return;
        }
        zones.push_back(zone);
        m_fileZones[key] = zone;
    }

    // The zone a TZID names: one defined in the file, else the system's zone data; none (read
    // as floating) when neither knows it.
    icaltimezone* zoneNamed(const char* tzid) {
        auto defined = m_fileZones.find(tzid);
        if (defined != m_fileZones.end()) return defined->second;
        if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
        return icaltimezone_get_builtin_timezone_from_tzid(tzid);
    }

    icaltimetype resolved(icalproperty* property, icaltimetype value) {
        if (value.is_date) {
            value.zone = nullptr;
            return value;
        }
        if (icaltime_is_utc(value)) return value;
        value.zone = nullptr;
        if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            if (const char* name = icalparameter_get_tzid(tzid)) value.zone = zoneNamed(name);
        }
        return value;
    }

    std::optional<EventSeries> readEvent(icalcomponent* event,
                                         std::optional<icaltimetype>& recurrenceId) {
        icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!dtstart) return std::nullopt;
        const icaltimetype startValue = icalproperty_get_dtstart(dtstart);
        if (icaltime_is_null_time(startValue)) return std::nullopt;

        EventSeries series;
        series.start = resolved(dtstart, startValue);
        series.allDay = series.start.is_date;
        if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const icaltimetype value = icalproperty_get_dtend(p);
            if (!icaltime_is_null_time(value)) series.end = resolved(p, value);
        } else if (icalproperty* d =
                       icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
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
        if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            const icaltimetype value = icalproperty_get_recurrenceid(p);
            if (!icaltime_is_null_time(value)) {
                recurrenceId = resolved(p, value);
                series.isOverride = true;
                return series;  // an override is one occurrence; its own rules are not expanded
            }
        }
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            if (const char* rule = icalproperty_get_value_as_string(p))
                series.rules.emplace_back(rule);
        }
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
            ExtraDate extra;
            if (!icaltime_is_null_time(value.time)) {
                extra.start = resolved(p, value.time);
            } else if (!icaltime_is_null_time(value.period.start)) {
                extra.start = resolved(p, value.period.start);
                if (!icaltime_is_null_time(value.period.end))
                    extra.end = resolved(p, value.period.end);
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
            if (!icaltime_is_null_time(value)) series.exceptionDates.push_back(resolved(p, value));
        }
        return series;
    }

    std::string_view m_text;
    const Structure& m_structure;
    std::string m_buffer;
    std::vector<SourceProblem>* m_problems = nullptr;
    std::map<std::string, icaltimezone*> m_fileZones;
};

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

// Every occurrence of one event that overlaps [start, end): its DTSTART, the dates of its
// rules (followed only until the range end) and its RDATEs, without its EXDATEs and without
// the occurrences that an override replaces.
void expandSeries(const EventSeries& series, TimePoint start, TimePoint end,
                  const std::function<void(StoreEvent&&)>& emit) {
    if (series.cancelled) return;
    std::vector<TimePoint> excluded;
    for (const auto& t : series.exceptionDates) excluded.push_back(momentOf(t));
    for (const auto& t : series.replacedDates) excluded.push_back(momentOf(t));
    std::sort(excluded.begin(), excluded.end());
    std::set<TimePoint> seen;

    auto offer = [&](const icaltimetype& wall, TimePoint begin, std::optional<TimePoint> finish) {
        if (std::binary_search(excluded.begin(), excluded.end(), begin)) return;
        if (!seen.insert(begin).second) return;
        const TimePoint stop =
            finish ? std::max(*finish, begin) : endOfOccurrence(series, wall, begin);
        if (!overlaps(begin, stop, start, end)) return;
        emit(StoreEvent{series.title, series.location, begin, stop, series.allDay});
    };

    offer(series.start, momentOf(series.start), std::nullopt);
    if (series.isOverride) return;

    for (const std::string& text : series.rules) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
        if (rule.freq == ICAL_NO_RECURRENCE) continue;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, series.start);
        if (!iterator) continue;
        icaltimetype previous = series.start;
        bool first = true;
        for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(iterator)) {
            // A rule that stands still or runs backwards would never reach the range end.
            if (wallBefore(t, previous) || (!first && !wallBefore(previous, t))) break;
            first = false;
            previous = t;
            t.zone = series.start.zone;
            t.is_date = series.start.is_date;
            const TimePoint begin = momentOf(t);
            if (begin >= end) break;
            offer(t, begin, std::nullopt);
        }
        icalrecur_iterator_free(iterator);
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
}

}  // namespace

struct IcsCalendarFile::Impl {
    std::optional<std::string> calendarName;
    std::vector<SourceProblem> problems;
    std::vector<EventSeries> events;
    std::vector<icaltimezone*> zones;  // the zones the file defines, owned
    bool readable = false;

    ~Impl() {
        for (icaltimezone* zone : zones) icaltimezone_free(zone, 1);
    }
};

IcsCalendarFile::IcsCalendarFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
IcsCalendarFile::~IcsCalendarFile() = default;

std::shared_ptr<const IcsCalendarFile> IcsCalendarFile::read(const std::filesystem::path& path) {
    auto impl = std::make_unique<Impl>();
    auto finish = [&]() {
        for (SourceProblem& problem : impl->problems) problem.path = path.string();
        return std::shared_ptr<const IcsCalendarFile>(new IcsCalendarFile(std::move(impl)));
    };

    std::string error;
    std::optional<std::string> content = readWholeFile(path, error);
    if (!content) {
        impl->problems.push_back({{}, 0, "cannot be read: " + error});
        return finish();
    }
    std::string_view text = *content;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Structure structure = scanStructure(text);
    if (structure.broken) {
        impl->problems.push_back(*structure.broken);
        return finish();
    }

    icalerror_set_errors_are_fatal(0);
    impl->readable = true;
    Reader reader(text, structure);
    reader.read(impl->events, impl->zones, impl->calendarName, impl->problems);
    icalerror_clear_errno();
    std::stable_sort(
        impl->problems.begin(), impl->problems.end(),
        [](const SourceProblem& a, const SourceProblem& b) { return a.line < b.line; });
    return finish();
}

const std::optional<std::string>& IcsCalendarFile::calendarName() const {
    return m_impl->calendarName;
}

bool IcsCalendarFile::readable() const { return m_impl->readable; }

const std::vector<SourceProblem>& IcsCalendarFile::problems() const { return m_impl->problems; }

void IcsCalendarFile::expandOccurrences(TimePoint start, TimePoint end,
                                        const std::function<void(StoreEvent&&)>& emit) const {
    for (const EventSeries& series : m_impl->events) expandSeries(series, start, end, emit);
}

}  // namespace dorvane
