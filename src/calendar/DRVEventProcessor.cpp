#include "calendar/DRVEventProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "calendar/ZUBDateForms.h"
#include "output/Utf8.h"
#include "platform/SettingsKeys.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {
namespace {

// The number of local days an all-day event lists: the whole number of days between its start
// and end as the wall clock of the user's zone reads them, at least one. Measuring on the wall
// clock keeps a day that a daylight-saving change shortens or lengthens a whole day.
int allDayEntryCount(ZoneOffsets& offsets, const StoreEvent& event) {
    const auto wallMillis = [&offsets](TimePoint moment) {
        return static_cast<double>(
            offsets.wallMillis(moment).value_or(moment.time_since_epoch().count()));
    };
    const double days = (wallMillis(event.endDate) - wallMillis(event.startDate)) / 86400000.0;
    if (!(days > 1.0)) return 1;
    return static_cast<int>(std::floor(days));
}

// The most days of one all-day event listed outside the listed range. Days outside the range
// are listed (an event straddling the start shows its earlier days too), but a calendar may
// hold an event thousands of years long, and listing all its days would exhaust memory.
constexpr int kMaxDaysOutsideRange = 366;

// The records of one block.
constexpr std::size_t kRecordsPerBlock = 1024;

}  // namespace

// A real list stays far below kMaxDayEntries (a century of a dozen entries a day); a calendar
// whose series of long all-day events all cover the range could otherwise ask for tens of
// millions. The list ends there, and says so.
std::string DRVEventProcessor::cutMessage(TimePoint incompleteFrom, std::size_t maxDayEntries) {
    return "the list stops at " + std::to_string(maxDayEntries) + " day entries: from " +
           ZUBDateForms().getOutputDate(incompleteFrom) + " on, entries are missing";
}

DRVEventProcessor::DRVEventProcessor(std::vector<StoreEvent> rawEvents,
                                     const SettingsStore& settings, std::size_t maxDayEntries)
    : m_rawEvents(std::move(rawEvents)),
      m_defaultWeekdays(settings.integerArrayForKey(keys::weekdayMasterArray)),
      m_maxDayEntries(maxDayEntries),
      m_attributeProcesser(settings) {
    const auto start = settings.dateForKey(keys::StartDate);
    const auto end = settings.dateForKey(keys::EndDate);
    if (start && end) m_range.emplace(*start, *end);
}

DRVProcessedEvents DRVEventProcessor::fetchLocations() & {
    const std::optional<TimePoint> incompleteFrom = makeEntries();
    return {m_finalEventArray, m_finalLocationArray, incompleteFrom};
}

DRVProcessedEvents DRVEventProcessor::fetchLocations() && {
    const std::optional<TimePoint> incompleteFrom = makeEntries();
    // The list is kept for as long as it is shown: without the room its growth left over.
    m_finalEventArray.shrink_to_fit();
    return {std::move(m_finalEventArray), std::move(m_finalLocationArray), incompleteFrom};
}

std::optional<TimePoint> DRVEventProcessor::makeEntries() {
    ZoneOffsets offsets;
    std::size_t dayEntries = 0;
    std::optional<TimePoint> incompleteFrom;
    // The raw events come by start: every event after `event` starts there or later.
    auto stopAt = [&](const StoreEvent& event) {
        incompleteFrom = m_range ? std::max(event.startDate, m_range->first) : event.startDate;
    };
    // Most events give one entry: room for that many at once saves the list's growth.
    m_finalEventArray.reserve(m_finalEventArray.size() +
                              std::min(m_rawEvents.size(), m_maxDayEntries));
    for (const StoreEvent& event : m_rawEvents) {
        if (incompleteFrom) break;
        if (dayEntries >= m_maxDayEntries) {
            stopAt(event);
            break;
        }
        std::shared_ptr<const DRVEntryTexts> texts;
        if (!event.isAllDay) {
            makeDayEntry(event, event.startDate, false, false, texts);
            ++dayEntries;
            continue;
        }
        const int count = allDayEntryCount(offsets, event);
        int outside = 0;  // days listed so far that lie outside the range
        // Each day at the same wall-clock time as the first, in the user's zone.
        for (int day = 0; day < count; ++day) {
            if (dayEntries >= m_maxDayEntries) {
                stopAt(event);
                break;
            }
            const TimePoint date =
                day == 0 ? event.startDate : addCalendarDays(event.startDate, day);
            const bool inRange = !m_range || (date >= m_range->first && date < m_range->second);
            if (inRange) {
                makeDayEntry(event, date, true, count > 1, texts);
                ++dayEntries;
            } else if (outside < kMaxDaysOutsideRange) {
                makeDayEntry(event, date, true, count > 1, texts);
                ++dayEntries;
                ++outside;
            } else if (date >= m_range->second) {
                break;
            } else {
                // Before the range, with the outside days used up: go on a day before its start
                // (the day to spare covers a change of clocks on the way), one day at a time.
                const auto gap = std::chrono::floor<std::chrono::days>(m_range->first - date);
                if (gap.count() > 2) day += static_cast<int>(gap.count()) - 2;
            }
        }
    }
    return incompleteFrom;
}

void DRVEventProcessor::makeDayEntry(const StoreEvent& event, TimePoint occurrenceDate, bool allDay,
                                     bool dayOfLongerEvent,
                                     std::shared_ptr<const DRVEntryTexts>& texts) {
    const std::int64_t weekday = m_dateForms.fetchWeekdayInteger(occurrenceDate);
    if (std::find(m_defaultWeekdays.begin(), m_defaultWeekdays.end(), weekday) ==
        m_defaultWeekdays.end()) {
        return;
    }
    if (!texts) texts = textsOf(event);
    m_finalEvent = newRecord(occurrenceDate, weekday);
    DRVFinalEventFields fields;
    fields.allDay = allDay;
    fields.hasLocation = event.location.has_value();
    fields.dayOfLongerEvent = dayOfLongerEvent;
    fields.calendarIndex = event.calendarIndex;
    fields.texts = texts;
    if (!allDay) {
        fields.start = event.startDate;
        fields.end = event.endDate;
    }
    buildLocationArrayWith(texts->location);
    m_finalEvent->generateFinalEventWithDictionary(std::move(fields),
                                                   m_dateForms.sharedTrackingDate(occurrenceDate));
    m_finalEventArray.push_back(m_finalEvent);
    m_finalEvent->assignEventDisplayLine(
        sharedLine(texts, m_attributeProcesser.displayTextFrom(*m_finalEvent)),
        m_attributeProcesser.sharedAttributes());
}

std::shared_ptr<const std::string> DRVEventProcessor::sharedLine(
    const std::shared_ptr<const DRVEntryTexts>& texts, std::string line) {
    KnownLine& known = m_knownLines[texts.get()];
    if (known.line && *known.line == line) return known.line;
    known.texts = texts;
    known.line = std::make_shared<const std::string>(std::move(line));
    return known.line;
}

std::shared_ptr<const DRVEntryTexts> DRVEventProcessor::textsOf(const StoreEvent& event) {
    KnownTexts* known = nullptr;
    if (event.details) {
        known = &m_knownTexts[event.details.get()];
        // An occurrence of an event seen before: the same texts when they read alike.
        if (known->texts && known->hasLocation == event.location.has_value()) {
            if (known->asWritten) {
                if (known->texts->title == event.title &&
                    (!event.location || known->texts->location == *event.location))
                    return known->texts;
            } else if (known->texts->title == displayText(event.title) &&
                       (!event.location ||
                        known->texts->location == displayText(*event.location))) {
                return known->texts;
            }
        }
    }
    // Calendar texts may hold any bytes: every form of the list gets them as safe text.
    auto texts = std::make_shared<const DRVEntryTexts>(
        DRVEntryTexts{displayText(event.title),
                      event.location ? displayText(*event.location) : std::string(noLocationText),
                      event.details});
    if (known) {
        known->texts = texts;
        known->hasLocation = event.location.has_value();
        known->asWritten =
            texts->title == event.title && (!event.location || texts->location == *event.location);
    }
    return texts;
}

std::shared_ptr<DRVFinalEvent> DRVEventProcessor::newRecord(TimePoint occurrenceDate,
                                                            std::int64_t weekday) {
    if (!m_records || m_records->size() == m_records->capacity()) {
        m_records = std::make_shared<std::vector<DRVFinalEvent>>();
        m_records->reserve(kRecordsPerBlock);
    }
    // The block never grows past the room reserved, so its records stay where they are.
    m_records->emplace_back(occurrenceDate, weekday);
    return {m_records, &m_records->back()};
}

void DRVEventProcessor::buildLocationArrayWith(const std::string& location) {
    if (auto found = m_locationIndex.find(location); found != m_locationIndex.end()) {
        m_finalLocationArray[found->second]->increaseLocationCount();
        return;
    }
    m_uniqueLocations.push_back(location);
    m_loc = std::make_shared<DRVLocation>(location);
    m_locationIndex.emplace(location, m_finalLocationArray.size());
    m_finalLocationArray.push_back(m_loc);
}

}  // namespace dorvane
