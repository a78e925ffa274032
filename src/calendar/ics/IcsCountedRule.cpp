/*
 * Skips the early part of a recurrence rule with COUNT without losing track of how much of COUNT
 * is used up. Rules without BY... parts can take a short route: countIsAnEndDate admits them,
 * movedOnBefore shifts the start by whole periods, and periodsBetween gives the number to take off
 * COUNT. countedWalkFrom also handles many rules with BY... parts: cycleOf finds a span after
 * which the pattern repeats, two such spans are counted with libical and the rest are multiplied
 * out. A rule whose pattern need not repeat alike is turned down by false, an empty cycle or
 * nullopt.
 */
#include "calendar/ics/IcsCountedRule.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace dorvane::ics {
namespace {

// libical ends each BY... array with ICAL_RECURRENCE_ARRAY_MAX, so a part is absent when its first
// element is that marker.
bool hasNoByParts(const icalrecurrencetype& rule) {
    const short* parts[] = {rule.by_second,  rule.by_minute,    rule.by_hour,
                            rule.by_day,     rule.by_month_day, rule.by_year_day,
                            rule.by_week_no, rule.by_month,     rule.by_set_pos};
    return std::all_of(std::begin(parts), std::end(parts),
                       [](const short* part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; });
}

// Days since 1970 of the date fields alone; the time and the zone play no part.
long long dayNumber(const icaltimetype& t) {
    using namespace std::chrono;
    return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} /
                    day{static_cast<unsigned>(t.day)}}
        .time_since_epoch()
        .count();
}

// Seconds on the wall clock, with no zone applied: differences equal real time only where the
// clock never changes, as in UTC.
long long secondsOf(const icaltimetype& t) {
    return dayNumber(t) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

bool has(const short* part) { return part[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// Whether every value of `part` passes `test`.
template <std::size_t N, typename Test>
bool all(const short (&part)[N], Test test) {
    // A completely filled array has no end marker, so the size bounds the loop as well.
    for (std::size_t i = 0; i < N && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (!test(part[i])) return false;
    // An absent part passes any test, so callers that need the part to be there ask has() first.
    return true;
}

// Position 0 is a weekday without a number, such as MO; 2MO or -1FR depends on the month and
// fails. Without BYDAY this holds too.
bool plainWeekdays(const short (&byDay)[ICAL_BY_DAY_SIZE]) {
    return all(byDay, [](short d) { return icalrecurrencetype_day_position(d) == 0; });
}

// Weekdays that every month has, each on a day of its own: the first to fourth or the last to
// fourth, where a weekday counted from both ends stays apart in a month of four of them.
bool weekdaysEveryMonthHas(const short (&byDay)[ICAL_BY_DAY_SIZE]) {
    // Indexed by libical's weekday number; each slot keeps the furthest position asked for from
    // that end of the month.
    int fromStart[8] = {}, fromEnd[8] = {};
    const bool inFirstFour = all(byDay, [&](short d) {
        const int position = icalrecurrencetype_day_position(d);
        const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(d));
        if (position == 0 || position < -4 || position > 4 || weekday < 0 || weekday > 7)
            return false;
        int& furthest = position > 0 ? fromStart[weekday] : fromEnd[weekday];
        furthest = std::max(furthest, std::abs(position));
        return true;
    });
    if (!inFirstFour) return false;
    // In a month with four Mondays, 3MO and -2MO are the same day, while in a month with five they
    // are two, so the number of occurrences would vary: 3 + 2 is over 4. With 2MO and -2MO the sum
    // is 4 and they stay apart.
    for (int weekday = 0; weekday < 8; ++weekday)
        if (fromStart[weekday] > 0 && fromEnd[weekday] > 0 &&
            fromStart[weekday] + fromEnd[weekday] > 4)
            return false;
    return true;
}

// Days of the month that every month has, each a day of its own: from the start and from the
// end, they stay apart in a month of 28 days.
bool daysEveryMonthHas(const short (&byMonthDay)[ICAL_BY_MONTHDAY_SIZE]) {
    int fromStart = 0, fromEnd = 0;
    const bool inFirst28 = all(byMonthDay, [&](short d) {
        if (d == 0 || d < -28 || d > 28) return false;
        int& furthest = d > 0 ? fromStart : fromEnd;
        furthest = std::max(furthest, std::abs(static_cast<int>(d)));
        return true;
    });
    // Days 14 and -14 add up to 28 and fall on the 14th and 15th of a 28-day February. Days 15 and
    // -14 add up to 29 and would both be the 15th there, giving one occurrence fewer than in
    // longer months.
    return inFirst28 && fromStart + fromEnd <= 28;
}

// The days a monthly or yearly rule picks in a month recur in every month it picks.
bool sameDaysEveryMonth(const icalrecurrencetype& rule, const icaltimetype& start) {
    // With both parts a day must satisfy the two at once, as in Friday the 13th, which some months
    // have and others lack.
    if (has(rule.by_month_day) && has(rule.by_day)) return false;
    if (has(rule.by_month_day)) return daysEveryMonthHas(rule.by_month_day);
    if (has(rule.by_day)) return weekdaysEveryMonthHas(rule.by_day);
    // Without either part the rule repeats the start's day of the month, and days after the 28th
    // are missing from some months.
    return start.day <= 28;
}

// The length of the cycle after which the occurrences of `rule` repeat, in days (daily and
// weekly rules) or in months (monthly and yearly ones); 0 when they need not repeat alike.
struct Cycle {
    long long days = 0;
    long long months = 0;
};

// Works by exclusion: any part that could make one cycle hold a different number of occurrences
// than the next leads to an empty cycle, which countedWalkFrom takes as a refusal. Only rules
// ended by COUNT alone are considered.
Cycle cycleOf(const icalrecurrencetype& rule, const icaltimetype& start) {
    if (rule.count <= 0 || !icaltime_is_null_time(rule.until)) return {};
    if ((rule.rscale && *rule.rscale) || has(rule.by_year_day) || has(rule.by_week_no) ||
        has(rule.by_set_pos))
        return {};
    // An interval of zero or less counts as 1, which also keeps the divisions by the cycle length
    // away from zero.
    const long long interval = std::max<short>(rule.interval, 1);
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE:
            // Month limits do not line up with a cycle of whole weeks, so daily and weekly rules
            // with them are left out.
            if (has(rule.by_month) || has(rule.by_month_day) || !plainWeekdays(rule.by_day))
                return {};
            // Seven intervals bring a daily rule back to the same weekday: every 3 days gives 21
            // days, or 7 steps, after which a BYDAY filter picks alike again. For a weekly rule
            // this is simply one period.
            return {7 * interval, 0};
        case ICAL_MONTHLY_RECURRENCE:
            // BYMONTH would leave some monthly cycles empty and others not, so the second cycle
            // could not stand for the later ones.
            if (has(rule.by_month) || !sameDaysEveryMonth(rule, start)) return {};
            return {0, interval};
        case ICAL_YEARLY_RECURRENCE:
            // Without BYMONTH, weekdays would be counted through the whole year.
            if (!has(rule.by_month) && has(rule.by_day)) return {};
            if (!has(rule.by_month) && !has(rule.by_month_day) && start.month == 2 &&
                start.day > 28)
                return {};
            if (!sameDaysEveryMonth(rule, start)) return {};
            return {0, 12 * interval};
        default:
            return {};
    }
}

// `month0` counts from January as 0; 12 or more carries into the year. Gives the day number of the
// first of that month.
long long dayOf(long long year, long long month0) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{static_cast<int>(year + month0 / 12)} /
                    month{static_cast<unsigned>(month0 % 12 + 1)} / day{1}}
        .time_since_epoch()
        .count();
}

}  // namespace

bool countIsAnEndDate(const icalrecurrencetype& rule, icaltimetype start) {
    if (rule.count <= 0 || !icaltime_is_null_time(rule.until)) return false;
    if ((rule.rscale && *rule.rscale) || !hasNoByParts(rule)) return false;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
        case ICAL_MINUTELY_RECURRENCE:
        case ICAL_HOURLY_RECURRENCE:
            // In UTC each step is a fixed number of seconds, which the arithmetic in
            // periodsBetween and movedOnBefore relies on. A date without a time has no hours to
            // step through.
            return icaltime_is_utc(start) && !start.is_date;
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE:
            return true;
        case ICAL_MONTHLY_RECURRENCE:
            // A start on the 29th to 31st would miss some months, and the number of periods passed
            // would then exceed the number of occurrences.
            return start.day <= 28;
        case ICAL_YEARLY_RECURRENCE:
            return !(start.month == 2 && start.day == 29);
        default:
            return false;
    }
}

long long periodsBetween(const icalrecurrencetype& rule, icaltimetype start, icaltimetype later) {
    const long long interval = std::max<short>(rule.interval, 1);
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            return (secondsOf(later) - secondsOf(start)) / interval;
        case ICAL_MINUTELY_RECURRENCE:
            return (secondsOf(later) - secondsOf(start)) / (60 * interval);
        case ICAL_HOURLY_RECURRENCE:
            return (secondsOf(later) - secondsOf(start)) / (3600 * interval);
        case ICAL_DAILY_RECURRENCE:
            return (dayNumber(later) - dayNumber(start)) / interval;
        case ICAL_WEEKLY_RECURRENCE:
            return (dayNumber(later) - dayNumber(start)) / (7 * interval);
        case ICAL_MONTHLY_RECURRENCE:
            // The day is ignored because `later` is taken to lie whole periods after `start`: from
            // January to July with an interval of 2 gives 6 / 2 = 3.
            return ((later.year - start.year) * 12LL + later.month - start.month) / interval;
        case ICAL_YEARLY_RECURRENCE:
            return (later.year - start.year) / interval;
        default:
            return 0;
    }
}

icaltimetype movedOnBefore(const icalrecurrencetype& rule, icaltimetype start,
                           long long targetDay) {
    const long long interval = std::max<short>(rule.interval, 1);
    const long long days = targetDay - dayNumber(start);
    if (days <= 0) return start;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
        case ICAL_MINUTELY_RECURRENCE:
        case ICAL_HOURLY_RECURRENCE: {
            const long long unit = rule.freq == ICAL_HOURLY_RECURRENCE     ? 3600
                                   : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                           : 1;
            const long long step = unit * interval;
            // The 1 taken off keeps the result strictly before midnight of the target day. Every 5
            // hours from 10:00 with the next day as target: 50399 / 18000 is 2 steps, so the start
            // moves to 20:00.
            const long long moved = (targetDay * 86400 - secondsOf(start) - 1) / step * step;
            // Days and leftover seconds are passed apart, since a long move expressed in seconds
            // alone would not fit an int.
            icaltime_adjust(&start, static_cast<int>(moved / 86400), 0, 0,
                            static_cast<int>(moved % 86400));
            return start;
        }
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE: {
            const long long period = interval * (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
            // Every 3 days with the target 6 days off gives 5 / 3 * 3 = 3, not 6, as the result
            // must lie before the target day.
            icaltime_adjust(&start, static_cast<int>((days - 1) / period * period), 0, 0, 0);
            return start;
        }
        case ICAL_MONTHLY_RECURRENCE:
        case ICAL_YEARLY_RECURRENCE: {
            using namespace std::chrono;
            // Measured against the day before the target, the last day the result may fall on.
            // From January 15 to a target of April 15 that is April 14: three months apart, less
            // one because 14 is below 15, so the start moves to March 15.
            const year_month_day target{sys_days{std::chrono::days{targetDay - 1}}};
            const long long months =
                (static_cast<int>(target.year()) - start.year) * 12LL +
                static_cast<int>(static_cast<unsigned>(target.month())) - start.month -
                (static_cast<int>(static_cast<unsigned>(target.day())) < start.day);
            const long long per = interval * (rule.freq == ICAL_YEARLY_RECURRENCE ? 12 : 1);
            if (months < per) return start;
            // The day of the month is left as it is, which is valid because countIsAnEndDate
            // admits only days that each period has.
            const long long month0 = start.month - 1 + months / per * per;
            start.year += static_cast<int>(month0 / 12);
            start.month = static_cast<int>(month0 % 12) + 1;
            return start;
        }
        default:
            return start;
    }
}

std::optional<CountedWalk> countedWalkFrom(const icalrecurrencetype& rule, icaltimetype start,
                                           long long targetDay) {
    const Cycle cycle = cycleOf(rule, start);
    if (cycle.days == 0 && cycle.months == 0) return std::nullopt;
    // Cycle k begins on day boundary(k): cycles of days from the start's own day, cycles of
    // months from the first of the start's month (monthly) or of its year (yearly), since the
    // position of a weekday in a month holds only for whole months.
    const long long firstDay = dayNumber(start);
    // Months are counted from year 0, so the distance between two dates is a plain subtraction.
    // Yearly cycles begin in January whatever month the rule starts in.
    const long long firstMonth0 =
        start.year * 12LL + (rule.freq == ICAL_YEARLY_RECURRENCE ? 0 : start.month - 1);
    auto boundary = [&](long long k) {
        if (cycle.days > 0) return firstDay + k * cycle.days;
        const long long month0 = firstMonth0 + k * cycle.months;
        return dayOf(month0 / 12, month0 % 12);
    };
    // The last cycle that begins on or before the day; skipping pays from the third on.
    long long k = 0;
    if (cycle.days > 0) {
        k = (targetDay - firstDay) / cycle.days;
    } else {
        using namespace std::chrono;
        const year_month_day target{sys_days{std::chrono::days{targetDay}}};
        const long long month0 =
            static_cast<int>(target.year()) * 12LL + static_cast<unsigned>(target.month()) - 1;
        k = (month0 - firstMonth0) / cycle.months;
    }
    // A target before the start also ends here, as its k is zero or negative.
    if (k < 2) return std::nullopt;

    // The occurrences of the first two cycles, counted on libical's own walk without COUNT.
    icalrecurrencetype open = rule;
    // A count of 0 means no limit to libical, which cannot move the start of an iterator whose
    // rule has COUNT. From here on COUNT is kept by hand.
    open.count = 0;
    icalrecur_iterator* iterator = icalrecur_iterator_new(open, start);
    if (!iterator) return std::nullopt;
    const long long first = boundary(1), second = boundary(2);
    long long inFirst = 0, inSecond = 0;
    for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterator)) {
        const long long day = dayNumber(t);
        if (day >= second) break;
        // The first cycle is counted apart because a start in the middle of a month can leave it
        // with fewer occurrences than the later ones.
        ++(day < first ? inFirst : inSecond);
    }
    // Days 10 and 20 of each month from January 20, with a target in early April: k is 3, January
    // holds 1 and February 2, so 1 + 2 * 2 = 5 have passed before April 1. A COUNT of 8 leaves 3;
    // a COUNT of 5 ended the rule already.
    const long long passed = inFirst + (k - 1) * inSecond;
    if (passed >= rule.count) {
        icalrecur_iterator_free(iterator);
        return CountedWalk{};
    }
    using namespace std::chrono;
    const year_month_day resume{sys_days{std::chrono::days{boundary(k)}}};
    icaltimetype from = start;  // same zone and kind, so libical converts nothing
    from.year = static_cast<int>(resume.year());
    from.month = static_cast<int>(static_cast<unsigned>(resume.month()));
    from.day = static_cast<int>(static_cast<unsigned>(resume.day()));
    // Midnight, so that occurrences on the boundary day itself are not skipped.
    from.hour = from.minute = from.second = 0;
    icalrecur_iterator_free(iterator);
    // A new iterator is needed because the first has already run past the second cycle. It is
    // still built on the real start, from which the rule takes its interval and the parts it does
    // not name.
    iterator = icalrecur_iterator_new(open, start);
    // On failure the iterator is freed here, so a caller that gets nullopt has nothing to release.
    if (!iterator || !icalrecur_iterator_set_start(iterator, from)) {
        if (iterator) icalrecur_iterator_free(iterator);
        return std::nullopt;
    }
    return CountedWalk{iterator, rule.count - passed};
}

}  // namespace dorvane::ics
