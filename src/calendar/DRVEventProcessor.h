#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/DRVFinalEvent.h"
#include "calendar/DRVLocation.h"
#include "calendar/ZUBDateForms.h"
// The one include of calendar/ from a higher layer: the processor builds each entry's display
// line as it keeps the entry, so it needs the output layer's attributed details.
#include "output/DRVAttributedDetails.h"
#include "platform/SettingsStore.h"

namespace dorvane {

// The two lists a run of processing gives: the per-day entries and the location tallies.
struct DRVProcessedEvents {
    DRVFinalEventList finalEventArray;
    DRVLocationList finalLocationArray;
    // Set when the list reached the most day entries a run makes: from this moment on (the
    // start of the first event not wholly listed, or the range's start if later), the list
    // lacks entries.
    std::optional<TimePoint> incompleteFrom;
};

// Turns raw events into per-day entries, each with its display line, and tallies the locations
// of the entries kept. Made for one run and asked once.
class DRVEventProcessor {
public:
    // The most day entries one run makes (before the weekday filter).
    static constexpr std::size_t kMaxDayEntries = 2000000;

    // A processor for `rawEvents`; the weekday mask, detail font and detail colour are read from
    // `settings` now. `settings` must outlive the processor. A run makes at most
    // `maxDayEntries` day entries (the fuzzer asks for fewer, to keep each input quick).
    DRVEventProcessor(std::vector<StoreEvent> rawEvents, const SettingsStore& settings,
                      std::size_t maxDayEntries = kMaxDayEntries);

    // One entry per local day of each event (one for a timed event, on its start) whose weekday
    // is in the mask, in the order of the raw events, and the tallies of their locations in the
    // order of first appearance. A second call appends and counts everything again.
    DRVProcessedEvents fetchLocations() &;
    // The same for a processor that is done with: the lists are handed over, not copied.
    DRVProcessedEvents fetchLocations() &&;

    // The message for a list cut at `maxDayEntries`, naming the date from which it is
    // incomplete ("Tuesday, 3 March 2026" in the user's locale and zone).
    static std::string cutMessage(TimePoint incompleteFrom,
                                  std::size_t maxDayEntries = kMaxDayEntries);

    // Counts one entry at `location`: a new tally for a text not met before, else one more on
    // its tally.
    void buildLocationArrayWith(const std::string& location);

    // The raw events as handed in.
    const std::vector<StoreEvent>& rawEvents() const { return m_rawEvents; }
    // The raw events handed back, for a caller that keeps them after processing.
    std::vector<StoreEvent> takeRawEvents() && { return std::move(m_rawEvents); }
    // The weekday numbers whose days are kept.
    const IntegerList& defaultWeekdays() const { return m_defaultWeekdays; }
    // The entries made so far, in the order made.
    const DRVFinalEventList& finalEventArray() const { return m_finalEventArray; }
    // The tallies made so far, in the order of first appearance.
    const DRVLocationList& finalLocationArray() const { return m_finalLocationArray; }
    // The location texts met so far, parallel to finalLocationArray.
    const std::vector<std::string>& uniqueLocations() const { return m_uniqueLocations; }
    // The writer of every display line of the run.
    DRVAttributedDetails& attributeProcesser() { return m_attributeProcesser; }

private:
    // Makes the entries and tallies of every raw event; returns where the list was cut, if it was.
    std::optional<TimePoint> makeEntries();
    // Makes the entry of `event` on the day of `occurrenceDate` when its weekday is kept;
    // `texts` holds the event's shared texts once an entry of it was made.
    void makeDayEntry(const StoreEvent& event, TimePoint occurrenceDate, bool allDay,
                      bool dayOfLongerEvent, std::shared_ptr<const DRVEntryTexts>& texts);
    // The texts of `event` as its entries show them: the same object for every occurrence of
    // one event whose texts read alike.
    std::shared_ptr<const DRVEntryTexts> textsOf(const StoreEvent& event);
    // A new record in the current block of records, made when full.
    std::shared_ptr<DRVFinalEvent> newRecord(TimePoint occurrenceDate, std::int64_t weekday);

    // The texts last made for the occurrences that share one EventDetails object, and whether
    // they are the event's own texts unchanged (so an occurrence is compared without being
    // made safe again).
    struct KnownTexts {
        std::shared_ptr<const DRVEntryTexts> texts;
        bool asWritten = false;
        bool hasLocation = false;
    };
    std::unordered_map<const EventDetails*, KnownTexts> m_knownTexts;
    // The display line last made for the entries of one texts object (kept alive here, so its
    // address names it for the whole run): the next entry whose line reads the same shares it.
    struct KnownLine {
        std::shared_ptr<const DRVEntryTexts> texts;
        std::shared_ptr<const std::string> line;
    };
    std::unordered_map<const DRVEntryTexts*, KnownLine> m_knownLines;
    // The display line of an entry of `texts`: the one made before when it reads alike.
    std::shared_ptr<const std::string> sharedLine(const std::shared_ptr<const DRVEntryTexts>& texts,
                                                  std::string line);
    // Records are made in blocks, each entry owning a share of its block: a long list holds
    // them without an allocation each.
    std::shared_ptr<std::vector<DRVFinalEvent>> m_records;

    std::shared_ptr<DRVFinalEvent> m_finalEvent;
    std::shared_ptr<DRVLocation> m_loc;
    std::vector<StoreEvent> m_rawEvents;
    IntegerList m_defaultWeekdays;
    std::size_t m_maxDayEntries;
    // The listed range (StartDate to EndDate) when the settings hold both, read when made.
    std::optional<std::pair<TimePoint, TimePoint>> m_range;
    DRVFinalEventList m_finalEventArray;
    DRVLocationList m_finalLocationArray;
    std::vector<std::string> m_uniqueLocations;
    // Position in finalLocationArray of each location text, so counting stays fast with many
    // distinct locations.
    std::unordered_map<std::string, std::size_t> m_locationIndex;
    DRVAttributedDetails m_attributeProcesser;
    // The weekday and tracking date of every entry, in the locale and zone of the run.
    ZUBDateForms m_dateForms;
};

}  // namespace dorvane
