#pragma once

#include <libical/ical.h>

#include <optional>

namespace dorvane::ics {

// True when COUNT alone ends `rule` followed from `start` and every period of the rule holds
// exactly one occurrence: a rule without BY... parts repeats the start's own time, weekday, day
// of the month or date, so its COUNT is an end date in disguise and the rule can be followed
// from any later period once COUNT is lowered by the periods passed (see periodsBetween).
// False for any other rule, for a sub-daily rule outside UTC (its steps count real time across
// changes of clocks) and for a monthly or yearly rule whose day some periods lack.
bool countIsAnEndDate(const icalrecurrencetype& rule, icaltimetype start);

// The number of whole periods of `rule` from `start` to `later`, a wall-clock reading that
// `start` moved on by whole periods gives (the day of either decides for daily and longer
// rules, so a time a change of clocks moved counts as its day).
long long periodsBetween(const icalrecurrencetype& rule, icaltimetype start, icaltimetype later);

// `start` moved on by the most whole periods of `rule` that leave it before day `targetDay`
// (days since 1970, read on the wall clock); `start` itself when it is not before that day. For
// a rule of which countIsAnEndDate holds.
icaltimetype movedOnBefore(const icalrecurrencetype& rule, icaltimetype start, long long targetDay);

// Following a counted rule from close before a day instead of from its start: `iterator` (owned
// by the caller) gives the rule's occurrences, COUNT left aside, from the start of a cycle before
// that day, and `remaining` is how many of them COUNT still allows; a null `iterator` when COUNT
// ended the rule before that day.
struct CountedWalk {
    icalrecur_iterator* iterator = nullptr;
    long long remaining = 0;
};

// A counted walk of `rule` from `start` that begins close before day `targetDay` (days since
// 1970, on the wall clock), for rules of days and longer whose occurrences repeat in the same
// pattern every cycle (weeks for daily and weekly rules, months or years for monthly and yearly
// ones): weekdays without a position, days of the month every month has, the first to fourth
// or last to fourth weekday of a month, hours, minutes and seconds. The occurrences of the first
// two cycles are counted with libical; each later cycle holds as many as the second. None for
// other rules, and when the day is too close to the start for skipping to pay.
std::optional<CountedWalk> countedWalkFrom(const icalrecurrencetype& rule, icaltimetype start,
                                           long long targetDay);

}  // namespace dorvane::ics
