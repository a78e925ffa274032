#include "output/JsonListWriter.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "output/OutputFormatter.h"
#include "platform/IsoDateTime.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {
namespace {

using Json = nlohmann::ordered_json;

// Calendar texts may hold any bytes: what is not UTF-8 is written as U+FFFD, never refused.
std::string dumped(const Json& value, int indent = -1) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

class EntryWriter {
public:
    explicit EntryWriter(const std::vector<StoreCalendar>& calendars) : m_calendars(calendars) {}

    std::string dayOf(const DRVFinalEvent& entry) const {
        return formatIsoDate(toLocal(entry.evDate()));
    }

    Json entry(const DRVFinalEvent& entry, std::optional<std::string> date = std::nullopt) {
        Json object;
        if (date) object["date"] = *date;
        object["title"] = entry.evTitle();
        if (entry.allDay() == 1) {
            object["start"] = dayOf(entry);
            object["end"] = formatIsoDate(toLocal(addCalendarDays(entry.evDate(), 1)));
        } else {
            object["start"] = formatOffsetDateTime(entry.evStart(), m_offsets);
            object["end"] = formatOffsetDateTime(entry.evEnd(), m_offsets);
        }
        object["allDay"] = entry.allDay() == 1;
        object["location"] = entry.hasLocation() ? Json(entry.evLocation()) : Json();
        const auto& details = entry.details();
        object["description"] = details ? textOrNull(details->description) : Json();
        Json calendar;
        if (entry.calendarIndex() < m_calendars.size()) {
            const StoreCalendar& known = m_calendars[entry.calendarIndex()];
            calendar["title"] = known.title;
            calendar["id"] = known.calendarIdentifier;
        }
        object["calendar"] = calendar.is_null() ? Json() : calendar;
        object["uid"] = details && !details->uid.empty() ? Json(details->uid) : Json();
        object["dayOfLongerEvent"] = entry.dayOfLongerEvent();
        return object;
    }

private:
    const std::vector<StoreCalendar>& m_calendars;
    ZoneOffsets m_offsets;
};

}  // namespace

JsonListWriter::JsonListWriter(const std::vector<StoreCalendar>& calendars)
    : m_calendars(calendars) {}

void JsonListWriter::writeDocument(const DRVFinalEventList& entries, std::ostream& out) const {
    // Written a day at a time, so a long list is never held twice.
    EntryWriter writer(m_calendars);
    const auto groups = OutputFormatter::sortedRecordGroups(entries);
    out << '[';
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Json day;
        day["date"] = writer.dayOf(*entries[groups[g].first]);
        day["entries"] = Json::array();
        for (std::size_t i : groups[g].members) day["entries"].push_back(writer.entry(*entries[i]));
        std::string text = dumped(day, 2);
        // Each day is indented as an element of the array.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
            text.insert(at + 1, "  "), at += 3;
        out << (g == 0 ? "\n  " : ",\n  ") << text;
    }
    out << (groups.empty() ? "]\n" : "\n]\n");
}

void JsonListWriter::writeLines(const DRVFinalEventList& entries, std::ostream& out) const {
    EntryWriter writer(m_calendars);
    for (const auto& group : OutputFormatter::sortedRecordGroups(entries)) {
        const std::string date = writer.dayOf(*entries[group.first]);
        for (std::size_t i : group.members) out << dumped(writer.entry(*entries[i], date)) << '\n';
    }
}

}  // namespace dorvane
