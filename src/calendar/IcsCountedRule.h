#pragma once

#include <libical/ical.h>

namespace dorvane {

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

}  // namespace dorvane
