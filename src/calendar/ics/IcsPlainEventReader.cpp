#include "calendar/ics/IcsEventReader.h"
#include "calendar/ics/IcsText.h"
#include "calendar/ics/IcsWallClock.h"

// Most events are written in one plain form: one VEVENT, its alarms, unparameterised texts and
// times with at most TZID and VALUE. Such an event is read here by hand, field by field as
// readEvents() reads it through libical's parser, which costs many times more. Anything outside
// that form, and anything readEvents() would report as a problem, makes this reader give up and
// leave the event to readEvents(); the tests hold both readers to the same result.
namespace dorvane::ics {
namespace {

// One content line, unfolded: its upper-case name, its parameters as written and its value
// (views into the line).
struct ContentLine {
    std::string name;
    std::string_view parameters;  // from the first ';' to the value's ':', or empty
    std::string_view value;
};

// Splits `line`; none when its parameters are quoted (a quoted value may hold ':' or ';').
std::optional<ContentLine> splitLine(std::string_view line) {
    const std::size_t end = nameEnd(line);
    if (end == line.size()) return std::nullopt;
    ContentLine content;
    content.name = upperAscii(line.substr(0, end));
    const std::size_t colon = line.find(':', end);
    if (colon == std::string_view::npos) return std::nullopt;
    content.parameters = line.substr(end, colon - end);
    if (content.parameters.find('"') != std::string_view::npos) return std::nullopt;
    content.value = line.substr(colon + 1);
    return content;
}

// The TZID and VALUE of a time property's parameters; false when it has any other, or a VALUE
// other than DATE or DATE-TIME.
bool timeParameters(std::string_view parameters, std::string& tzid, bool& isDate) {
    tzid.clear();
    isDate = false;
    while (!parameters.empty()) {
        parameters.remove_prefix(1);  // the ';'
        const std::size_t end = parameters.find(';');
        const std::string_view parameter = parameters.substr(0, end);
        parameters = end == std::string_view::npos ? std::string_view() : parameters.substr(end);
        const std::size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string name = upperAscii(parameter.substr(0, equals));
        const std::string_view value = parameter.substr(equals + 1);
        if (name == "TZID" && tzid.empty() && !value.empty()) {
            tzid = value;
        } else if (name == "VALUE" && (value == "DATE" || value == "DATE-TIME")) {
            isDate = value == "DATE";
        } else {
            return false;
        }
    }
    return true;
}

// A DATE or DATE-TIME value of the form its VALUE names, with its zone; none when the form does
// not fit, the day is no real day, or a TZID names no known zone.
std::optional<icaltimetype> timeValue(std::string_view text, const std::string& tzid, bool isDate,
                                      const ZonesByTzid& zones) {
    const bool utc = text.size() == 16 && text.back() == 'Z';
    if (isDate ? text.size() != 8 : !(text.size() == 15 || utc)) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (i == 8 ? text[i] != 'T' : (i == 15 ? text[i] != 'Z' : !digit)) return std::nullopt;
    }
    if (utc && !tzid.empty()) return std::nullopt;
    // The digits are checked above: read them as libical's icaltime_from_string() does.
    auto number = [&text](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    icaltimetype t = icaltime_null_time();
    t.year = number(0, 4);
    t.month = number(4, 2);
    t.day = number(6, 2);
    t.is_date = isDate ? 1 : 0;
    if (!isDate) {
        t.hour = number(9, 2);
        t.minute = number(11, 2);
        t.second = number(13, 2);
    }
    if (utc) t.zone = icaltimezone_get_utc_timezone();
    if (icaltime_is_null_time(t) || !isRealTime(t)) return std::nullopt;
    t = withZoneOf(t, tzid, zones);
    if (!tzid.empty() && !isDate && !t.zone) return std::nullopt;  // an unknown zone
    return t;
}

// Reads the properties of the event into `event`; false when it must be left to readEvents().
class PlainEvent {
public:
    explicit PlainEvent(const ZonesByTzid& zones) : m_zones(zones) {}

    bool take(const ContentLine& line) {
        const std::string& name = line.name;
        if (name == "DTSTART" || name == "DTEND" || name == "RECURRENCE-ID" || name == "EXDATE")
            return takeTime(line);
        // Other properties must be written plainly: a parameter may be one libical rejects.
        if (!line.parameters.empty()) return false;
        if (name == "SUMMARY" || name == "LOCATION" || name == "DESCRIPTION") {
            if (!once(name)) return false;
            std::optional<std::string> text = unescapedText(line.value);
            if (!text) return false;
            if (name == "SUMMARY") m_event.title = std::move(*text);
            if (name == "LOCATION") m_event.location = std::move(*text);
            if (name == "DESCRIPTION") m_description = std::move(*text);
            return true;
        }
        if (name == "UID") {
            if (!once(name) || line.value.empty() || line.value.find('\\') != std::string::npos)
                return false;
            m_event.uid = line.value;
            return true;
        }
        if (name == "STATUS") {
            if (!once(name)) return false;
            m_event.cancelled = line.value == "CANCELLED";
            return m_event.cancelled || line.value == "CONFIRMED" || line.value == "TENTATIVE";
        }
        if (name == "DURATION") {
            if (!once(name)) return false;
            const icaldurationtype d =
                icaldurationtype_from_string(std::string(line.value).c_str());
            if (icaldurationtype_is_bad_duration(d) || d.is_neg) return false;
            m_duration = d;
            return true;
        }
        if (name == "RRULE") return takeRule(line.value);
        // Properties libical reads specially, or that readEvents() reads, take the long way.
        return name != "RDATE" && name.rfind("X-LIC-", 0) != 0 && !name.empty();
    }

    // The event once every line is taken; none when it lacks what readEvents() needs.
    std::optional<IcsEvent> finish(int line) {
        if (!m_start) return std::nullopt;
        m_event.start = *m_start;
        m_event.allDay = m_start->is_date;
        m_event.line = line;
        m_event.details = std::make_shared<const EventDetails>(
            EventDetails{m_event.uid, std::move(m_description)});
        if (m_end) {
            if (momentOf(*m_end) < momentOf(*m_start)) return std::nullopt;
            m_event.end = m_end;
        } else if (m_duration) {
            m_event.duration = m_duration;
        }
        if (m_recurrenceId) {
            m_event.recurrenceId = *m_recurrenceId;
            m_event.isOverride = true;
            m_event.rules.clear();
            m_event.exdates.clear();
        }
        return std::move(m_event);
    }

private:
    // Whether the property `name` is met for the first time: a repeated one is left to libical.
    bool once(const std::string& name) {
        for (const std::string& seen : m_seen)
            if (seen == name) return false;
        m_seen.push_back(name);
        return true;
    }

    bool takeTime(const ContentLine& line) {
        std::string tzid;
        bool isDate = false;
        if (!timeParameters(line.parameters, tzid, isDate)) return false;
        if (line.name == "EXDATE") {
            std::string_view list = line.value;
            while (true) {
                const std::size_t comma = list.find(',');
                const std::optional<icaltimetype> t =
                    timeValue(list.substr(0, comma), tzid, isDate, m_zones);
                if (!t) return false;
                m_event.exdates.push_back(*t);
                if (comma == std::string_view::npos) return true;
                list.remove_prefix(comma + 1);
            }
        }
        if (!once(line.name)) return false;
        const std::optional<icaltimetype> t = timeValue(line.value, tzid, isDate, m_zones);
        if (!t) return false;
        if (line.name == "DTSTART") m_start = t;
        if (line.name == "DTEND") m_end = t;
        if (line.name == "RECURRENCE-ID") m_recurrenceId = t;
        return true;
    }

    // A rule in the form libical gives it back, as readEvents() keeps it.
    bool takeRule(std::string_view value) {
        icalrecurrencetype rule = icalrecurrencetype_from_string(std::string(value).c_str());
        if (rule.freq == ICAL_NO_RECURRENCE) {
            icalerror_clear_errno();
            return false;
        }
        char* text = icalrecurrencetype_as_string_r(&rule);
        if (!text) return false;
        m_event.rules.emplace_back(text);
        icalmemory_free_buffer(text);
        return true;
    }

    const ZonesByTzid& m_zones;
    IcsEvent m_event;
    std::optional<icaltimetype> m_start, m_end, m_recurrenceId;
    std::optional<icaldurationtype> m_duration;
    std::optional<std::string> m_description;
    std::vector<std::string> m_seen;
};

}  // namespace

std::optional<IcsEvent> readPlainEvent(std::string_view text, int firstLine,
                                       const ZonesByTzid& zones) {
    PlainEvent event(zones);
    std::string line;
    int depth = 0;  // 1 in the event, 2 in one of its alarms
    bool ended = false;
    // Takes the unfolded line held in `line`; false when the event must take the long way.
    auto takeLine = [&]() {
        if (line.empty()) return true;
        const std::optional<ContentLine> content = splitLine(line);
        if (!content || ended) return false;
        if (content->name != "BEGIN" && content->name != "END") {
            if (depth == 2) return true;  // what is wrong in an alarm loses nothing
            return depth == 1 && event.take(*content);
        }
        const std::string value = upperAscii(content->value);
        if (content->name == "BEGIN") {
            if (depth == 0 && value == "VEVENT" && content->parameters.empty())
                return ++depth, true;
            if (depth == 1 && value == "VALARM" && content->parameters.empty())
                return ++depth, true;
            return false;
        }
        if (depth == 2 && value == "VALARM") return --depth, true;
        if (depth == 1 && value == "VEVENT") return ended = true, --depth, true;
        return false;
    };
    WrittenLines lines(text, firstLine);
    WrittenLine written;
    while (lines.next(written)) {
        if (written.blank()) return std::nullopt;  // libical's reading decides
        if (written.stray()) {
            line.append(written.first.substr(1));
            continue;
        }
        if (!takeLine()) return std::nullopt;
        line.clear();
        appendUnfolded(line, written.whole);
    }
    if (!takeLine() || !ended) return std::nullopt;
    return event.finish(firstLine);
}

}  // namespace dorvane::ics
