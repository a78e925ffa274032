#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "calendar/DRVFinalEvent.h"
#include "calendar/ZUBDateForms.h"
#include "platform/StyleSettings.h"
#include "platform/StyledText.h"
#include "platform/TimePoint.h"

namespace dorvane {

class SettingsStore;

// Turns per-day records into the dated list: one heading per date, dates ascending, each
// followed by the display lines of that date's records in input order. Serves one list.
class OutputFormatter {
public:
    // The records of one date.
    struct DateGroup {
        std::string date;                     // the tracking date shared by the records
        TimePoint dateObject;                 // the evDate of the first record; the sort key
        StyledText dateString;                // the heading, in the heading attributes
        std::vector<StyledText> eventTitles;  // the display lines, in input order; never empty
    };

    // A formatter whose headings take the date font and colour that `settings` holds now; the
    // date style is read at every heading. `settings` must outlive the formatter.
    explicit OutputFormatter(const SettingsStore& settings);

    // The records grouped by tracking date, the groups sorted by their first record's evDate.
    std::vector<DateGroup> generateSortedEventDictionariesFrom(const DRVFinalEventList& events);

    // Appends the styled list of `events` to outputString and returns it: per date the heading,
    // a line feed, each line followed by a line feed, then one more line feed.
    const StyledText& makeTheListWithEvents(const DRVFinalEventList& events);

    // Writes the characters of the styled list of `events` to `out`, as they are in
    // makeTheListWithEvents(events).string(), without building the styled list.
    void writePlainListWithEvents(const DRVFinalEventList& events, std::ostream& out);

    // The HTML fragment of `events`, with &, < and > written as character references.
    std::string prepareHTMLOutputWithEvents(const DRVFinalEventList& events);

    // The records of one date by their positions in the input: the first, and all in order.
    struct RecordGroup {
        std::size_t first;
        std::vector<std::size_t> members;
    };
    // The records grouped by tracking date and sorted as generateSortedEventDictionariesFrom
    // sorts them, without copying their lines.
    static std::vector<RecordGroup> sortedRecordGroups(const DRVFinalEventList& events);

    // The heading of the date of `first`, as the list writes it.
    std::string headingText(const DRVFinalEvent& first) const;

    // Everything makeTheListWithEvents has appended so far.
    const StyledText& outputString() const { return m_outputString; }
    // The attributes of every heading: the date font and colour, each when present.
    const TextAttributes& dateStringAttributes() const { return m_dateStringAttributes.get(); }
    // A line feed without attributes.
    const StyledText& returnString() const { return m_returnString; }

private:
    // The heading of the date of `first` in the heading attributes.
    StyledText heading(const DRVFinalEvent& first) const;

    const SettingsStore& m_settings;
    ZUBDateForms m_dForm;
    StyledText m_outputString;
    // As the settings held them when this formatter was made; the font looked up on first use.
    DeferredTextAttributes m_dateStringAttributes;
    StyledText m_returnString;
};

}  // namespace dorvane
