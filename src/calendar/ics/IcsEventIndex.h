#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace dorvane::ics {

// Where in time the events of a calendar file can have occurrences, so that a range asks only
// for the events that can touch it. Times are seconds since 1970 on the UTC time line; callers
// widen each event's span by the largest zone offset, so wall-clock readings may be used.
class IcsEventIndex {
public:
    using Seconds = std::int64_t;
    static constexpr Seconds kNoLimit = std::numeric_limits<Seconds>::max() / 2;
    // Spans up to this length are kept sorted by start and found by a binary search; longer
    // ones (series without an end, long stays) are few and checked one by one.
    static constexpr Seconds kShortSpan = 40 * 86400;
    // The widest a zone may move a wall-clock reading from UTC, with room to spare: times are
    // indexed by their wall-clock reading, so each span is widened by this much on both sides.
    static constexpr Seconds kZoneSlack = 2 * 86400;

    // An event of a short span: from `first` to `first + length`.
    struct ShortEntry {
        Seconds first = 0;
        std::uint32_t length = 0;
        std::uint32_t item = 0;
    };
    // Where a yearly event can be in each year: its occurrences start on the wall clock at
    // `secondOfDay` of day `day` of month `month` and last up to `length` seconds.
    struct YearlyWindow {
        std::uint8_t month = 0;  // 1 to 12; 0 for an event that is not yearly
        std::uint8_t day = 0;    // 1 to 31, never February 29
        std::uint32_t secondOfDay = 0;
        std::uint32_t length = 0;  // at most kShortSpan
        bool operator==(const YearlyWindow&) const = default;
    };
    // Any other event: from `first` to `last`, within that only in its yearly window when it
    // has one.
    struct WideEntry {
        Seconds first = 0;
        Seconds last = 0;
        std::uint32_t item = 0;
        YearlyWindow yearly{};
    };

    // Makes room for `count` events.
    void reserve(std::size_t count) { m_short.reserve(count); }

    // Records that event `item` has no occurrence outside [first, last], nor outside `yearly`
    // of each year when that names a month.
    void add(std::uint32_t item, Seconds first, Seconds last);
    void add(std::uint32_t item, Seconds first, Seconds last, YearlyWindow yearly);

    // Records that event `item` may have occurrences at any time.
    void addEverywhere(std::uint32_t item) { add(item, -kNoLimit, kNoLimit); }

    // Makes the recorded events ready for searching; call after the last add.
    void seal();

    // The events that may have an occurrence in [start, end), in increasing order.
    std::vector<std::uint32_t> itemsTouching(Seconds start, Seconds end) const;

    // The number of events recorded.
    std::size_t size() const { return m_short.size() + m_wide.size(); }

    // Where the events of an index can have occurrences, all together: from `first` to `last`
    // (none when `first` is after `last`), within that only in `yearly` of each year when that
    // names a month. Touches every range one of the events touches.
    struct Reach {
        Seconds first = kNoLimit;
        Seconds last = -kNoLimit;
        YearlyWindow yearly{};
        // Whether an occurrence may lie in [start, end).
        bool touches(Seconds start, Seconds end) const;
        // Whether its yearly window is one an index keeps.
        bool sound() const;
        bool operator==(const Reach&) const = default;
    };
    // The reach of the events recorded, sealed or not: their earliest start and latest end, and
    // the yearly window of a lone yearly event.
    Reach reach() const;

    // The entries of a sealed index, and a sealed index made of them again: none unless the
    // short entries are in order, no longer than kShortSpan, every item is below `items` and
    // every yearly window is sound.
    const std::vector<ShortEntry>& shortEntries() const { return m_short; }
    const std::vector<WideEntry>& wideEntries() const { return m_wide; }
    static std::optional<IcsEventIndex> sealedFrom(std::vector<ShortEntry> shortEntries,
                                                   std::vector<WideEntry> wideEntries,
                                                   std::size_t items);

private:
    std::vector<ShortEntry> m_short;
    std::vector<WideEntry> m_wide;
};

}  // namespace dorvane::ics
