/*
 * Turns a recurrence rule into occurrences by arithmetic on day numbers, one period (a day, week,
 * month or year, times the interval) at a time. A rule first passes a filter that refuses what the
 * walk cannot reproduce; the constructor then packs its parts into bit masks and sorted lists. The
 * factory chooses the first period and fills the day list, which next() reads through, filling the
 * following period whenever the list runs out. next() relies on that list being in increasing
 * order and without duplicates, because it ends the walk at the first day past UNTIL.
 */
#include "calendar/ics/IcsPlainRule.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "calendar/ics/IcsWallClock.h"

namespace dorvane::ics {
namespace {

// Periods in a row that may pick no day before the walk gives up: only BYMONTH leaves periods
// empty, and with an interval of one every twelve months hold one it picks.
constexpr int kMaxEmptyPeriods = 800;
// The last year followed.
constexpr int kLastYear = 9999;

bool has(const short* part) { return part[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// The part ends at the sentinel value, or at the array's end when every slot is used, so both
// tests are needed.
template <std::size_t N, typename Visit>
void forEach(const short (&part)[N], Visit visit) {
    for (std::size_t i = 0; i < N && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) visit(part[i]);
}

long long dayNumber(int year, int month, int day) {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::chrono::year_month_day civil(long long day) {
    return std::chrono::year_month_day{
        std::chrono::sys_days{std::chrono::days{static_cast<std::chrono::days::rep>(day)}}};
}

// 0 for Sunday to 6 for Saturday; day 0 (1970-01-01) was a Thursday.
int weekdayOf(long long day) { return static_cast<int>(((day + 4) % 7 + 7) % 7); }

int daysInMonth(int year, int month) {
    using namespace std::chrono;
    return static_cast<int>(static_cast<unsigned>(year_month_day_last{
        std::chrono::year{year}, month_day_last{std::chrono::month{static_cast<unsigned>(
                                     month)}}}.day()));
}

// Whether `rule` is one the walk follows as libical does: checked against libical's own walk,
// occurrence by occurrence, in the tests.
bool walkable(const icalrecurrencetype& rule, const icaltimetype& start) {
    if ((rule.rscale && *rule.rscale) || has(rule.by_second) || has(rule.by_minute) ||
        has(rule.by_hour) || has(rule.by_year_day) || has(rule.by_week_no) || has(rule.by_set_pos))
        return false;
    // A counted rule is walked from its start however far away the wanted day is, so this bounds
    // the work.
    if (rule.count > PlainRuleWalk::kMaxCounted) return false;
    // next() compares UNTIL with an occurrence down to the second. A date-only UNTIL at 00:00:00
    // would drop a 09:00 occurrence on its own last day, so the two kinds must match.
    if (!icaltime_is_null_time(rule.until) && rule.until.is_date != start.is_date) return false;
    bool plain = true;
    bool positioned = false;  // a weekday numbered in its month (2MO, -1FR)
    forEach(rule.by_day, [&](short d) {
        const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(d));
        const int position = icalrecurrencetype_day_position(d);
        // Weekday 0 would become a shift by -1 in the constructor. No month holds more than five
        // of one weekday.
        plain = plain && weekday >= 1 && weekday <= 7 && position >= -5 && position <= 5;
        positioned = positioned || position != 0;
    });
    forEach(rule.by_month, [&](short m) { plain = plain && m >= 1 && m <= 12; });
    // Negative days, counted from the month's end, are refused: fillPeriod() adds each day to the
    // first of the month.
    forEach(rule.by_month_day, [&](short d) { plain = plain && d >= 1 && d <= 31; });
    if (!plain) return false;
    const bool byDay = has(rule.by_day), byMonthDay = has(rule.by_month_day),
               byMonth = has(rule.by_month);
    // Weekdays are numbered in the month of a monthly rule, and in each month BYMONTH names of
    // a yearly one; other rules number them in periods the walk does not follow.
    if (positioned && rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    // Months not every period reaches would leave whole runs of periods empty.
    if (byMonth && rule.interval > 1) return false;
    // Both week computations subtract one from this value and need a result from 0 to 6.
    if (rule.week_start < ICAL_SUNDAY_WEEKDAY || rule.week_start > ICAL_SATURDAY_WEEKDAY)
        return false;
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE:
            return !byMonthDay;
        case ICAL_MONTHLY_RECURRENCE:
            return !(byDay && byMonthDay) && (byDay || byMonthDay || start.day <= 28);
        case ICAL_YEARLY_RECURRENCE:
            // Weekdays in the months BYMONTH names, or the start's own date.
            return !byMonthDay && (byDay ? byMonth : start.day <= 28);
        default:
            return false;
    }
}

}  // namespace

PlainRuleWalk::PlainRuleWalk(const icalrecurrencetype& rule, icaltimetype start)
    : m_rule(rule), m_start(start) {
    m_startDay = dayNumber(start.year, start.month, start.day);
    // An interval of zero or less becomes one, so the divisions in from() never divide by zero.
    m_interval = std::max<short>(rule.interval, 1);
    forEach(rule.by_day, [&](short d) {
        // libical numbers Sunday 1, while the masks here number it 0.
        const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(d)) - 1;
        if (const int position = icalrecurrencetype_day_position(d); position != 0)
            m_numbered.push_back({position, weekday});
        else
            m_weekdays |= 1u << weekday;
    });
    forEach(rule.by_month, [&](short m) { m_months |= 1u << m; });
    forEach(rule.by_month_day, [&](short d) { m_monthDays.push_back(d); });
    // The rule may list days in any order and repeat them: 15,1,15 becomes 1,15, so no date is
    // given twice.
    std::sort(m_monthDays.begin(), m_monthDays.end());
    m_monthDays.erase(std::unique(m_monthDays.begin(), m_monthDays.end()), m_monthDays.end());
}

bool PlainRuleWalk::monthAllowed(int month) const {
    return m_months == 0 || (m_months & (1u << month)) != 0;
}

std::optional<PlainRuleWalk> PlainRuleWalk::from(const icalrecurrencetype& rule, icaltimetype start,
                                                 long long targetDay) {
    if (!walkable(rule, start)) return std::nullopt;
    PlainRuleWalk walk(rule, start);
    if (rule.count > 0) {
        // COUNT counts the occurrences from the start on: a start the rule does not give is
        // not counted.
        walk.fillPeriod(0);
        return walk;
    }
    // The divisions below round down, so the chosen period is the target's or an earlier one and
    // no occurrence from the target on is missed. A daily rule with interval 3, start day 100 and
    // target 107 gives 7 / 3 = 2, and period 2 is day 106.
    long long periods = 0;
    const std::chrono::year_month_day target = civil(targetDay);
    switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
            periods = (targetDay - walk.m_startDay) / walk.m_interval;
            break;
        case ICAL_WEEKLY_RECURRENCE: {
            const int weekStart = static_cast<int>(rule.week_start) - 1;
            // Steps back to the first day of the week: with weeks from Monday (1), a Wednesday (3)
            // gives (3 - 1 + 7) % 7 = 2 days back. fillPeriod() must place weeks the same way, or
            // the period found here would be another one there.
            auto weekOf = [&](long long day) { return day - (weekdayOf(day) - weekStart + 7) % 7; };
            periods = (weekOf(targetDay) - weekOf(walk.m_startDay)) / (7 * walk.m_interval);
            break;
        }
        case ICAL_MONTHLY_RECURRENCE:
            // From November 2023 to February 2024 is 12 + 2 - 11 = 3 months; with interval 2 that
            // is period 1, January 2024.
            periods = ((static_cast<int>(target.year()) - start.year) * 12LL +
                       static_cast<int>(static_cast<unsigned>(target.month())) - start.month) /
                      walk.m_interval;
            break;
        default:
            periods = (static_cast<int>(target.year()) - start.year) / walk.m_interval;
            break;
    }
    // A target before the start gives a negative count, and the walk then begins at the start's
    // own period.
    walk.fillPeriod(std::max(periods, 0LL));
    return walk;
}

void PlainRuleWalk::fillPeriod(long long period) {
    m_period = period;
    m_days.clear();
    m_nextDay = 0;
    const long long step = period * m_interval;
    auto pickInMonth = [&](int year, int month) {
        if (!monthAllowed(month)) return;
        const int length = daysInMonth(year, month);
        const long long first = dayNumber(year, month, 1);
        if (!m_monthDays.empty()) {
            // A month too short for a day skips it: 31 gives nothing in April.
            for (int d : m_monthDays)
                if (d <= length) m_days.push_back(first + d - 1);
        } else if (m_weekdays != 0 || !m_numbered.empty()) {
            pickWeekdays(first, length);
        } else if (m_start.day <= length) {
            m_days.push_back(first + m_start.day - 1);
        }
    };
    switch (m_rule.freq) {
        case ICAL_DAILY_RECURRENCE: {
            const long long day = m_startDay + step;
            const auto date = civil(day);
            if ((m_weekdays == 0 || (m_weekdays & (1u << weekdayOf(day)))) &&
                monthAllowed(static_cast<int>(static_cast<unsigned>(date.month()))))
                m_days.push_back(day);
            break;
        }
        case ICAL_WEEKLY_RECURRENCE: {
            const int weekStart = static_cast<int>(m_rule.week_start) - 1;
            // The first period is the whole week around the start, so it can hold days before the
            // start, which next() passes over.
            const long long week =
                m_startDay - (weekdayOf(m_startDay) - weekStart + 7) % 7 + 7 * step;
            // Without BYDAY the rule repeats on the start's own weekday.
            const unsigned weekdays = m_weekdays != 0 ? m_weekdays : 1u << weekdayOf(m_startDay);
            for (long long day = week; day < week + 7; ++day) {
                if (!(weekdays & (1u << weekdayOf(day)))) continue;
                // Tested for each day, since a week can straddle two months, of which BYMONTH may
                // name just one.
                if (monthAllowed(static_cast<int>(static_cast<unsigned>(civil(day).month()))))
                    m_days.push_back(day);
            }
            break;
        }
        case ICAL_MONTHLY_RECURRENCE: {
            // Months are counted from January of the start's year as 0. A November start (10) plus
            // 3 is 13: one year on, month 13 % 12 + 1 = 2, February.
            const long long month0 = m_start.month - 1 + step;
            pickInMonth(static_cast<int>(m_start.year + month0 / 12),
                        static_cast<int>(month0 % 12 + 1));
            break;
        }
        default: {
            const int year = static_cast<int>(m_start.year + step);
            if (m_months == 0) {
                pickInMonth(year, m_start.month);
            } else {
                // Going through the months in calendar order keeps the days of the year
                // increasing.
                for (int month = 1; month <= 12; ++month) pickInMonth(year, month);
            }
            break;
        }
    }
}

void PlainRuleWalk::pickWeekdays(long long first, int length) {
    // A yearly rule has already added earlier months to the list; sorting and removing duplicates
    // start after them.
    const std::size_t before = m_days.size();
    for (int d = 0; d < length; ++d)
        if (m_weekdays & (1u << weekdayOf(first + d))) m_days.push_back(first + d);
    const long long last = first + length - 1;
    for (const NumberedWeekday& numbered : m_numbered) {
        // The first (or last) such weekday of the month, moved on (or back) by whole weeks.
        const long long day = numbered.position > 0
                                  ? first + (numbered.weekday - weekdayOf(first) + 7) % 7 +
                                        7LL * (numbered.position - 1)
                                  : last - (weekdayOf(last) - numbered.weekday + 7) % 7 +
                                        7LL * (numbered.position + 1);
        // A fifth weekday the month lacks lands outside it and is dropped, not carried into the
        // next month.
        if (day >= first && day <= last) m_days.push_back(day);
    }
    if (m_numbered.empty()) return;
    std::sort(m_days.begin() + static_cast<std::ptrdiff_t>(before), m_days.end());
    // MO and 1MO together pick the first Monday twice.
    m_days.erase(std::unique(m_days.begin() + static_cast<std::ptrdiff_t>(before), m_days.end()),
                 m_days.end());
}

icaltimetype PlainRuleWalk::next() {
    int empty = 0;
    while (!m_done) {
        if (m_nextDay >= m_days.size()) {
            // Counts empty periods in a row; a period with days sets it back to zero. Without the
            // limit, a rule that never picks a day would loop forever.
            if (m_days.empty() && ++empty > kMaxEmptyPeriods) break;
            if (!m_days.empty()) empty = 0;
            fillPeriod(m_period + 1);
            continue;
        }
        const long long day = m_days[m_nextDay++];
        // Skipped before the COUNT test below, so days ahead of the start use up none of the
        // count.
        if (day < m_startDay) continue;
        const auto date = civil(day);
        // Copying the start carries over its time of day and its date-only flag; the date alone is
        // replaced.
        icaltimetype t = m_start;
        t.year = static_cast<int>(date.year());
        t.month = static_cast<int>(static_cast<unsigned>(date.month()));
        t.day = static_cast<int>(static_cast<unsigned>(date.day()));
        if (t.year > kLastYear) break;
        // The fields compare in order from year to second, and strictly, so an occurrence exactly
        // at UNTIL is still given.
        if (!icaltime_is_null_time(m_rule.until) &&
            std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second) >
                std::tie(m_rule.until.year, m_rule.until.month, m_rule.until.day, m_rule.until.hour,
                         m_rule.until.minute, m_rule.until.second))
            break;
        // With COUNT 3, calls see 0, 1 and 2 and return; the fourth sees 3 and ends the walk.
        // Rules without COUNT leave the counter untouched.
        if (m_rule.count > 0 && m_taken++ >= m_rule.count) break;
        return t;
    }
    // Every way of ending sets this, so later calls return a null time at once.
    m_done = true;
    return icaltime_null_time();
}

}  // namespace dorvane::ics
