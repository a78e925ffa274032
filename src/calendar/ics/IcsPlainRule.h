#pragma once

#include <libical/ical.h>

#include <optional>
#include <vector>

namespace dorvane::ics {

// Follows a rule of days, weeks, months or years on the wall clock without libical's iterator,
// for the rules whose occurrences it gives exactly as libical does: FREQ DAILY, WEEKLY, MONTHLY
// or YEARLY with INTERVAL, UNTIL or COUNT, BYDAY (weekdays numbered in their month, such as 2MO
// or -1FR, only in monthly rules and in yearly ones with BYMONTH), BYMONTHDAY of days 1 to 31
// and BYMONTH, in the combinations walkable() accepts. A rule without COUNT starts at the period
// holding a given day, found by arithmetic, rather than at its start; a counted rule is followed
// from its start (up to kMaxCounted occurrences).
class PlainRuleWalk {
public:
    // The largest COUNT followed; larger ones are left to libical.
    static constexpr int kMaxCounted = 5000;

    // A walk of `rule` from `start` (a wall-clock reading without zone; the rule's UNTIL read on
    // the same wall clock) that gives every occurrence on or after day `targetDay` (days since
    // 1970), and perhaps some before; none when the rule is not one this walk follows.
    static std::optional<PlainRuleWalk> from(const icalrecurrencetype& rule, icaltimetype start,
                                             long long targetDay);

    // The next occurrence, in increasing order; a null time when there is none.
    icaltimetype next();

private:
    PlainRuleWalk(const icalrecurrencetype& rule, icaltimetype start);
    // The days of period `period` (counted in steps of the interval from the start's period)
    // that the rule picks, in increasing order.
    void fillPeriod(long long period);
    bool monthAllowed(int month) const;
    // Adds the days of the month of `length` days from day `first` that BYDAY picks.
    void pickWeekdays(long long first, int length);

    // A weekday numbered in its month: the `position`th (from the end when negative), 0 Sunday.
    struct NumberedWeekday {
        int position = 0;
        int weekday = 0;
    };

    icalrecurrencetype m_rule;
    icaltimetype m_start;
    long long m_startDay = 0;
    long long m_interval = 1;
    long long m_period = 0;  // the period m_days holds
    std::vector<long long> m_days;
    std::size_t m_nextDay = 0;
    long long m_taken = 0;  // occurrences given from the start, for COUNT
    bool m_done = false;
    unsigned m_weekdays = 0;  // bit n: weekday n (0 Sunday) is picked by BYDAY
    std::vector<NumberedWeekday> m_numbered;
    unsigned m_months = 0;  // bit n: month n is picked by BYMONTH
    std::vector<int> m_monthDays;
};

}  // namespace dorvane::ics
