/*
 * Narrows a time range down to the events that may have an occurrence in it. Each added event goes
 * either to a list of short spans, which seal() sorts for a binary search, or to a list of wide
 * ones, which every query scans in full. Answers err on the side of too many: an event may be
 * named without having an occurrence in the range. Entries stored elsewhere come back through
 * sealedFrom, which checks what the searches rely on.
 */
#include "calendar/ics/IcsEventIndex.h"

#include <algorithm>
#include <chrono>

namespace dorvane::ics {
namespace {

using Seconds = IcsEventIndex::Seconds;

constexpr Seconds kZoneSlack = IcsEventIndex::kZoneSlack;
constexpr Seconds kDay = 86400;

int yearOf(Seconds moment) {
    using namespace std::chrono;
    // floor, unlike a truncating cast, puts moments before 1970 on the right day.
    const year_month_day date{floor<days>(sys_seconds{seconds{moment}})};
    return static_cast<int>(date.year());
}

// Whether an event of yearly window `yearly` can have an occurrence in [start, end).
bool yearlyTouches(const IcsEventIndex::YearlyWindow& yearly, Seconds start, Seconds end) {
    // A range of more than 300 days is taken to touch any yearly event, without working out dates.
    if (yearly.month == 0 || end - start > 300 * kDay) return true;
    const Seconds reach = yearly.length + kZoneSlack;
    // Starts early enough to include an occurrence that began the year before: one of 5 days from
    // December 30 still reaches a range starting on January 2.
    for (int year = yearOf(start - reach); year <= yearOf(end + kZoneSlack); ++year) {
        using namespace std::chrono;
        const Seconds day = sys_days{std::chrono::year{year} / std::chrono::month{yearly.month} /
                                     std::chrono::day{yearly.day}}
                                .time_since_epoch()
                                .count();
        const Seconds occurrence = day * kDay + yearly.secondOfDay;
        if (occurrence - kZoneSlack < end && occurrence + reach >= start) return true;
    }
    return false;
}

// An event that is not yearly must have all its fields at zero. February 29 is refused because
// yearlyTouches builds the date in each year it tries.
bool sound(const IcsEventIndex::YearlyWindow& yearly) {
    if (yearly.month == 0) return yearly == IcsEventIndex::YearlyWindow{};
    return yearly.month <= 12 && yearly.day >= 1 && yearly.day <= 31 &&
           !(yearly.month == 2 && yearly.day == 29) && yearly.secondOfDay < kDay &&
           yearly.length <= IcsEventIndex::kShortSpan;
}

}  // namespace

void IcsEventIndex::add(std::uint32_t item, Seconds first, Seconds last) {
    add(item, first, last, YearlyWindow{});
}

void IcsEventIndex::add(std::uint32_t item, Seconds first, Seconds last, YearlyWindow yearly) {
    // Yearly events are wide however short they are, since a short entry has no room for the
    // window. A reversed span goes there too, as its negative length would not fit the unsigned
    // field. The subtraction cannot overflow even between -kNoLimit and kNoLimit.
    if (yearly.month != 0 || last < first || last - first > kShortSpan) {
        m_wide.push_back({first, last, item, yearly});
        return;
    }
    m_short.push_back({first, static_cast<std::uint32_t>(last - first), item});
}

void IcsEventIndex::seal() {
    // Items found are sorted by number afterwards, so entries that start together may lie in any
    // order: an unstable sort, which needs no buffer, does.
    std::sort(m_short.begin(), m_short.end(),
              [](const ShortEntry& a, const ShortEntry& b) { return a.first < b.first; });
}

std::vector<std::uint32_t> IcsEventIndex::itemsTouching(Seconds start, Seconds end) const {
    std::vector<std::uint32_t> items;
    // No short entry lasts longer than kShortSpan, so one that starts more than 40 days before the
    // range has ended by then. For a range from day 100 the search begins at day 60. This needs
    // the order made by seal().
    auto from =
        std::lower_bound(m_short.begin(), m_short.end(), start - kShortSpan,
                         [](const ShortEntry& e, Seconds value) { return e.first < value; });
    for (auto it = from; it != m_short.end() && it->first < end; ++it) {
        if (it->first + it->length >= start) items.push_back(it->item);
    }
    for (const WideEntry& e : m_wide) {
        if (e.first < end && e.last >= start && yearlyTouches(e.yearly, start, end))
            items.push_back(e.item);
    }
    // Short entries come out by start time and wide ones after them, so the item order has to be
    // made here.
    std::sort(items.begin(), items.end());
    return items;
}

bool IcsEventIndex::Reach::touches(Seconds start, Seconds end) const {
    return first < end && last >= start && yearlyTouches(yearly, start, end);
}

bool IcsEventIndex::Reach::sound() const { return ics::sound(yearly); }

IcsEventIndex::Reach IcsEventIndex::reach() const {
    // With no events this stays as it is, `first` after `last`, which stands for no reach at all.
    Reach reach;
    // A lone event is its own reach, with its yearly window when it has one.
    if (m_short.empty() && m_wide.size() == 1)
        return {m_wide.front().first, m_wide.front().last, m_wide.front().yearly};
    // Gaps between events are lost: one in March and one in August give a reach that a range in
    // May touches as well.
    for (const ShortEntry& e : m_short) {
        reach.first = std::min(reach.first, e.first);
        reach.last = std::max(reach.last, e.first + e.length);
    }
    for (const WideEntry& e : m_wide) {
        reach.first = std::min(reach.first, e.first);
        reach.last = std::max(reach.last, e.last);
    }
    return reach;
}

std::optional<IcsEventIndex> IcsEventIndex::sealedFrom(std::vector<ShortEntry> shortEntries,
                                                       std::vector<WideEntry> wideEntries,
                                                       std::size_t items) {
    Seconds previous = std::numeric_limits<Seconds>::min();
    for (const ShortEntry& e : shortEntries) {
        // The order is what the binary search needs, and the limits on `first` keep adding a
        // length to it from overflowing.
        if (e.first < previous || e.length > kShortSpan || e.item >= items || e.first > kNoLimit ||
            e.first < -kNoLimit)
            return std::nullopt;
        previous = e.first;
    }
    for (const WideEntry& e : wideEntries) {
        if (e.item >= items || !sound(e.yearly)) return std::nullopt;
    }
    IcsEventIndex index;
    // The order was checked above, so no further seal() is needed.
    index.m_short = std::move(shortEntries);
    index.m_wide = std::move(wideEntries);
    return index;
}

}  // namespace dorvane::ics
