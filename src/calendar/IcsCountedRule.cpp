#include "calendar/IcsCountedRule.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace dorvane {
namespace {

bool hasNoByParts(const icalrecurrencetype& rule) {
    const short* parts[] = {rule.by_second,  rule.by_minute,    rule.by_hour,
                            rule.by_day,     rule.by_month_day, rule.by_year_day,
                            rule.by_week_no, rule.by_month,     rule.by_set_pos};
    return std::all_of(std::begin(parts), std::end(parts),
                       [](const short* part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; });
}

long long dayNumber(const icaltimetype& t) {
    using namespace std::chrono;
    return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} /
                    day{static_cast<unsigned>(t.day)}}
        .time_since_epoch()
        .count();
}

long long secondsOf(const icaltimetype& t) {
    return dayNumber(t) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

bool countIsAnEndDate(const icalrecurrencetype& rule, icaltimetype start) {
    if (rule.count <= 0 || !icaltime_is_null_time(rule.until)) return false;
    if ((rule.rscale && *rule.rscale) || !hasNoByParts(rule)) return false;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
        case ICAL_MINUTELY_RECURRENCE:
        case ICAL_HOURLY_RECURRENCE:
            return icaltime_is_utc(start) && !start.is_date;
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE:
            return true;
        case ICAL_MONTHLY_RECURRENCE:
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
            const long long moved = (targetDay * 86400 - secondsOf(start) - 1) / step * step;
            icaltime_adjust(&start, static_cast<int>(moved / 86400), 0, 0,
                            static_cast<int>(moved % 86400));
            return start;
        }
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE: {
            const long long period = interval * (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1);
            icaltime_adjust(&start, static_cast<int>((days - 1) / period * period), 0, 0, 0);
            return start;
        }
        case ICAL_MONTHLY_RECURRENCE:
        case ICAL_YEARLY_RECURRENCE: {
            using namespace std::chrono;
            const year_month_day target{sys_days{std::chrono::days{targetDay - 1}}};
            const long long months =
                (static_cast<int>(target.year()) - start.year) * 12LL +
                static_cast<int>(static_cast<unsigned>(target.month())) - start.month -
                (static_cast<int>(static_cast<unsigned>(target.day())) < start.day);
            const long long per = interval * (rule.freq == ICAL_YEARLY_RECURRENCE ? 12 : 1);
            if (months < per) return start;
            const long long month0 = start.month - 1 + months / per * per;
            start.year += static_cast<int>(month0 / 12);
            start.month = static_cast<int>(month0 % 12) + 1;
            return start;
        }
        default:
            return start;
    }
}

}  // namespace dorvane
