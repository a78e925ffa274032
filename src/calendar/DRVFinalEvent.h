#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calendar/CalendarStore.h"
#include "platform/StyledText.h"
#include "platform/TimePoint.h"

namespace dorvane {

class DeferredTextAttributes;

// The location text of an entry whose event has no location.
inline constexpr const char* noLocationText = "No Location";

// The texts every entry of one event shows alike, held once for all of them.
struct DRVEntryTexts {
    std::string title;
    std::string location;  // noLocationText when the event has no location
    // The event's UID and description; may be null.
    std::shared_ptr<const EventDetails> details{};
};

// What one day of an event contributes to its record. `start` and `end` are read only for an
// event that is not all-day.
struct DRVFinalEventFields {
    bool allDay = false;
    std::string title;
    std::string location;
    TimePoint start{};
    TimePoint end{};
    // Whether the event has a location at all (`location` then holds noLocationText).
    bool hasLocation = true;
    // Whether this day is one of several days the event lists.
    bool dayOfLongerEvent = false;
    // The place of the event's calendar among the calendars fetched.
    std::uint32_t calendarIndex = 0;
    // The event's UID and description, shared by its entries; may be null.
    std::shared_ptr<const EventDetails> details{};
    // When set, the texts shared with the event's other entries, in place of title, location
    // and details.
    std::shared_ptr<const DRVEntryTexts> texts{};
};

// One entry of the event list: one event on one day, with its display line.
class DRVFinalEvent {
public:
    // A record for the day that `occurrenceDate` stands for; its weekday number is known at once,
    // every other field stays empty until generateFinalEventWithDictionary.
    explicit DRVFinalEvent(TimePoint occurrenceDate);
    // A record for the day of `occurrenceDate` whose weekday number the caller has found.
    DRVFinalEvent(TimePoint occurrenceDate, std::int64_t weekday);

    // Fills title, location, all-day flag, start and end (an all-day record starts and ends at
    // its occurrence date) and the tracking date; returns this record.
    DRVFinalEvent& generateFinalEventWithDictionary(const DRVFinalEventFields& fields);
    // The same, taking over the texts of `fields` and sharing the tracking date the caller has
    // found.
    DRVFinalEvent& generateFinalEventWithDictionary(
        DRVFinalEventFields&& fields, std::shared_ptr<const std::string> trackingDate);

    // Replaces the display line. A display line has one style: the text of `line` is kept with
    // the attributes of its first run.
    void assignEventDisplayString(const StyledText& line);
    // Replaces the display line with `text` in `attributes`, which many records may share.
    void assignEventDisplayLine(std::string text,
                                std::shared_ptr<const DeferredTextAttributes> attributes);
    // The same with characters that other records may share (null: an empty line).
    void assignEventDisplayLine(std::shared_ptr<const std::string> text,
                                std::shared_ptr<const DeferredTextAttributes> attributes);

    // The moment that stands for the day of this entry.
    TimePoint evDate() const { return m_evDate; }
    // The start and end that the display line shows.
    TimePoint evStart() const { return m_evStart; }
    TimePoint evEnd() const { return m_evEnd; }
    // The event's title.
    const std::string& evTitle() const { return m_texts->title; }
    // The event's location text, or noLocationText when it has none.
    const std::string& evLocation() const { return m_texts->location; }
    // The key of the date heading: equal texts exactly for entries of one local day.
    const std::string& trackingDate() const { return *m_trackingDate; }
    // 1 or 0.
    std::uint8_t allDay() const { return m_allDay; }
    // Whether the event has a location (evLocation() is noLocationText when it has none).
    bool hasLocation() const { return m_hasLocation; }
    // Whether this entry is one day of an event that lists several.
    bool dayOfLongerEvent() const { return m_dayOfLongerEvent; }
    // The place of the event's calendar among the calendars whose events were fetched.
    std::uint32_t calendarIndex() const { return m_calendarIndex; }
    // The event's UID and description; null when the store did not tell them.
    const std::shared_ptr<const EventDetails>& details() const { return m_texts->details; }
    // The number of evDate's day within the locale's week, 1 to 7.
    std::int64_t weekday() const { return m_weekday; }
    // The display line; empty until assigned.
    StyledText evDisplayString() const;
    // The characters of the display line, and their attributes (never null).
    const std::string& evDisplayText() const { return *m_evDisplayText; }
    const TextAttributes& evDisplayAttributes() const;

private:
    // A long list holds many records, so the small fields sit together and the tracking date,
    // the same for every entry of a day, and the event's texts, the same for all its entries,
    // are shared.
    std::uint8_t m_allDay = 0;
    std::uint8_t m_weekday = 0;
    bool m_hasLocation = false;
    bool m_dayOfLongerEvent = false;
    std::uint32_t m_calendarIndex = 0;
    TimePoint m_evDate;
    TimePoint m_evStart{};
    TimePoint m_evEnd{};
    std::shared_ptr<const DRVEntryTexts> m_texts;
    std::shared_ptr<const std::string> m_trackingDate;
    // The display line's characters, shared by the entries of an event whose lines read alike
    // (the days of a series at one time of day), and its attributes, the same for every line of
    // a run. Never null.
    std::shared_ptr<const std::string> m_evDisplayText;
    std::shared_ptr<const DeferredTextAttributes> m_evDisplayAttributes;
};

// The records of one run, shared between the lists that show them.
using DRVFinalEventList = std::vector<std::shared_ptr<DRVFinalEvent>>;

}  // namespace dorvane
