#include "calendar/ics/IcsSeriesExpansion.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "calendar/ics/IcsCountedRule.h"
#include "calendar/ics/IcsKeptRange.h"
#include "calendar/ics/IcsPlainRule.h"
#include "calendar/ics/IcsWallClock.h"

namespace dorvane::ics {
namespace {

using std::chrono::seconds;

bool wallBefore(const icaltimetype& a, const icaltimetype& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

long long exactSeconds(const icaldurationtype& d) {
    return static_cast<long long>(d.hours) * 3600 + d.minutes * 60 + d.seconds;
}

int nominalDays(const icaldurationtype& d) { return static_cast<int>(d.weeks * 7 + d.days); }

int daysBetween(const icaltimetype& from, const icaltimetype& to) {
    using namespace std::chrono;
    const sys_days a{year{from.year} / month{static_cast<unsigned>(from.month)} /
                     day{static_cast<unsigned>(from.day)}};
    const sys_days b{year{to.year} / month{static_cast<unsigned>(to.month)} /
                     day{static_cast<unsigned>(to.day)}};
    return static_cast<int>((b - a).count());
}

// The end of the occurrence that starts at `wall` (moment `begin`), from the series' DTEND or
// DURATION; all-day events end at local midnight after their last day.
TimePoint endOfOccurrence(const IcsEvent& series, const icaltimetype& wall, TimePoint begin) {
    if (series.allDay) {
        int days = 1;
        if (series.end) {
            days = daysBetween(series.start, *series.end);
        } else if (series.duration && !series.duration->is_neg) {
            // Whole days, each part of a day counting as one; held to what an int counts rather
            // than wrapped round to a short event.
            const long long total =
                nominalDays(*series.duration) + (exactSeconds(*series.duration) + 86399) / 86400;
            days = static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
        }
        return momentOf(addDays(wall, std::max(days, 1)));
    }
    if (series.end) {
        const auto length = momentOf(*series.end) - momentOf(series.start);
        return begin + std::max(length, decltype(length)::zero());
    }
    if (series.duration && !series.duration->is_neg) {
        const icaltimetype later = addDays(wall, nominalDays(*series.duration));
        return momentOf(later) + seconds{exactSeconds(*series.duration)};
    }
    return begin;
}

// Whether `rule` numbers its weekdays (BYDAY=5SU) in a period other than a month or a year,
// which iCalendar does not define: libical gives such a rule different occurrences depending on
// where its walk begins, so it is only ever followed from the series' start.
bool numbersWeekdaysOutsideMonthsAndYears(const icalrecurrencetype& rule) {
    if (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE) return false;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return true;
    return false;
}

// Whether a BY part of a rule holds `number`.
template <std::size_t N>
bool holdsValue(const short (&values)[N], int number) {
    for (std::size_t i = 0; i < N && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (values[i] == number) return true;
    return false;
}

// Whether a rule of days or shorter periods lets some day pass its BYMONTH, BYMONTHDAY,
// BYYEARDAY and BYDAY parts. libical tries such a rule day by day (or hour, minute or second by
// second) and, when no day passes, walks on until the end of the years it counts, which takes
// minutes for a rule of minutes. The days that pass repeat every 400 years, so one such cycle
// from `start` tells. The parts are read as libical reads them in these rules: a day counted
// from the end (BYMONTHDAY=-1) or numbered (BYDAY=2MO) never passes. BYWEEKNO is taken to pass,
// and so is any rule of longer periods.
bool letsSomeDayPass(const icalrecurrencetype& rule, const icaltimetype& start) {
    using namespace std::chrono;
    if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_HOURLY_RECURRENCE &&
        rule.freq != ICAL_MINUTELY_RECURRENCE && rule.freq != ICAL_SECONDLY_RECURRENCE)
        return true;
    if (rule.rscale && *rule.rscale) return true;
    auto given = [](const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    const bool byMonth = given(rule.by_month);
    const bool byMonthDay = given(rule.by_month_day);
    const bool byYearDay = given(rule.by_year_day);
    const bool byDay = given(rule.by_day);
    if (!byMonth && !byMonthDay && !byYearDay && !byDay) return true;
    auto weekdayPasses = [&rule](int weekday) {  // 1 = Sunday, as libical counts
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (icalrecurrencetype_day_position(rule.by_day[i]) == 0 &&
                static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i])) == weekday)
                return true;
        return false;
    };
    const year_month_day first{year{start.year} / month{static_cast<unsigned>(start.month)} /
                               day{static_cast<unsigned>(start.day)}};
    if (!first.ok()) return true;
    constexpr int kDaysIn400Years = 146097;
    sys_days d{first};
    for (int i = 0; i < kDaysIn400Years; ++i, d += days{1}) {
        const year_month_day date{d};
        const int monthNumber = static_cast<int>(static_cast<unsigned>(date.month()));
        const int dayNumber = static_cast<int>(static_cast<unsigned>(date.day()));
        if (byMonth && !holdsValue(rule.by_month, monthNumber)) continue;
        if (byMonthDay && !holdsValue(rule.by_month_day, dayNumber)) continue;
        if (byYearDay) {
            const int number = static_cast<int>((d - sys_days{date.year() / January / 1}).count());
            if (!holdsValue(rule.by_year_day, number + 1)) continue;
        }
        if (byDay && !weekdayPasses(static_cast<int>(weekday{d}.c_encoding()) + 1)) continue;
        return true;
    }
    return false;
}

// Where following a rule may begin rather than at its start: close before `day` (days since
// 1970), or for rules of hours, minutes and seconds close before the wall-clock reading
// `closeWall`.
struct SkipTarget {
    long day;
    Seconds closeWall;
};

// An iterator over a rule's occurrences, and how many of them to take at most (no limit when
// negative).
struct RuleWalk {
    icalrecur_iterator* iterator = nullptr;
    long long limit = -1;
};

// A walk over `rule` from `start` that, given a `skipTo`, begins close before it rather than at
// `start`, so that following the rule does not walk through the years before; a null iterator
// when libical cannot follow the rule or COUNT ended it before.
RuleWalk iteratorFrom(const icalrecurrencetype& rule, icaltimetype start,
                      const SkipTarget* skipTo) {
    if (!skipTo || numbersWeekdaysOutsideMonthsAndYears(rule))
        return {icalrecur_iterator_new(rule, start)};
    const long targetDay = skipTo->day;
    const Seconds startWall = wallSeconds(start);
    const Seconds targetWall = Seconds{targetDay} * 86400;
    // A rule that COUNT alone ends, with one occurrence in each period, starts a whole number of
    // periods later with its COUNT lowered by them; none is left when it ended before.
    if (targetWall > startWall && countIsAnEndDate(rule, start)) {
        const icaltimetype from = movedOnBefore(rule, start, targetDay);
        const long long passed = periodsBetween(rule, start, from);
        if (passed >= rule.count) return {};
        icalrecurrencetype rest = rule;
        rest.count -= static_cast<int>(passed);
        return {icalrecur_iterator_new(rest, from)};
    }
    // A counted rule whose occurrences repeat alike every cycle resumes at a cycle close before,
    // taking as many occurrences as COUNT leaves after the cycles passed.
    if (targetWall > startWall && rule.count > 0) {
        if (std::optional<CountedWalk> counted = countedWalkFrom(rule, start, targetDay))
            return {counted->iterator, counted->remaining};
    }
    // libical cannot skip other rules that count their occurrences: they are followed from their
    // start.
    if (targetWall <= startWall || rule.count > 0 || (rule.rscale && *rule.rscale))
        return {icalrecur_iterator_new(rule, start)};
    Seconds step = 0;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            step = 1;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            step = 60;
            break;
        case ICAL_HOURLY_RECURRENCE:
            step = 3600;
            break;
        default:
            break;
    }
    if (step == 0) {
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
        if (!iterator) return {};
        const std::chrono::year_month_day day{std::chrono::sys_days{std::chrono::days{targetDay}}};
        icaltimetype from = start;  // same zone and kind, so libical converts nothing
        from.year = static_cast<int>(day.year());
        from.month = static_cast<int>(static_cast<unsigned>(day.month()));
        from.day = static_cast<int>(static_cast<unsigned>(day.day()));
        from.hour = from.minute = from.second = 0;
        icalrecur_iterator_set_start(iterator, from);
        return {iterator};
    }
    // Steps of hours, minutes or seconds: libical's set_start counts them afresh from the time it
    // is given and walks the BYDAY days its own way, so the rule starts over instead from its
    // start moved by whole steps. That keeps the wall clock only where it counts real time: in
    // UTC and floating; a zoned rule is followed from its start. So is one that starts on a date:
    // libical drops the time its steps reach, so where its walk begins decides its days.
    if ((start.zone != nullptr && !icaltime_is_utc(start)) || start.is_date)
        return {icalrecur_iterator_new(rule, start)};
    step *= std::max(rule.interval, short{1});
    const Seconds moved = std::max<Seconds>(skipTo->closeWall - startWall, 0) / step * step;
    icaltime_adjust(&start, static_cast<int>(moved / 86400), 0, 0, static_cast<int>(moved % 86400));
    return {icalrecur_iterator_new(rule, start)};
}

// The occurrences of one series that a range wants, handed on as they are offered: without
// those its EXDATEs name or its overrides replace, once each, moved and changed by the
// overrides that change every later occurrence.
class Occurrences {
public:
    Occurrences(const IcsEvent& series, TimePoint start, TimePoint end,
                const std::function<void(StoreEvent&&)>& emit)
        : m_series(series), m_start(start), m_end(end), m_emit(emit) {
        m_excluded.reserve(series.exdates.size() + series.replacedDates.size());
        for (const auto& t : series.exdates) m_excluded.push_back(named(t));
        for (const auto& t : series.replacedDates) m_excluded.push_back(named(t));
        std::sort(m_excluded.begin(), m_excluded.end());
        // A timed event with an end lasts the same at every occurrence.
        if (!series.allDay && series.end)
            m_fixedLength = std::max(momentOf(*series.end) - momentOf(series.start),
                                     TimePoint::duration::zero());
        takeThisAndFutureOverrides();
    }

    // The occurrence an EXDATE or RECURRENCE-ID names. Of an all-day series it is the day
    // written, whatever the value's type: writers name its days as midnight in their own zone
    // or in UTC as often as by date.
    TimePoint named(icaltimetype t) const {
        if (m_series.allDay) t = dateOnly(t);
        return momentOf(t);
    }

    // The most a this-and-future override moves an occurrence, and its length.
    TimePoint::duration reach() const { return m_reach; }

    // The end of the series' occurrence that starts at `wall` (moment `begin`).
    TimePoint endOf(const icaltimetype& wall, TimePoint begin) const {
        return m_fixedLength ? begin + *m_fixedLength : endOfOccurrence(m_series, wall, begin);
    }

    // The occurrence that starts at `wall` (moment `begin`), ending at `finish` when it has an
    // end of its own.
    void offer(const icaltimetype& wall, TimePoint begin, std::optional<TimePoint> finish) {
        if (std::binary_search(m_excluded.begin(), m_excluded.end(), begin)) return;
        if (!m_seen.insert(begin).second) return;
        auto later = std::lower_bound(m_thisAndFuture.begin(), m_thisAndFuture.end(), begin,
                                      [](const ThisAndFutureOverride& change, TimePoint moment) {
                                          return change.from < moment;
                                      });
        if (later != m_thisAndFuture.begin()) {
            const ThisAndFutureOverride& change = *std::prev(later);
            const TimePoint moved = begin + change.shift;
            if (!occurrenceOverlaps(moved, moved + change.length, m_start, m_end)) return;
            m_emit(StoreEvent{change.override->title, change.override->location, moved,
                              moved + change.length, change.override->allDay, 0,
                              change.override->details});
            return;
        }
        const TimePoint stop = finish ? std::max(*finish, begin) : endOf(wall, begin);
        if (!occurrenceOverlaps(begin, stop, m_start, m_end)) return;
        m_emit(StoreEvent{m_series.title, m_series.location, begin, stop, m_series.allDay, 0,
                          m_series.details});
    }

private:
    // An override that changes every later occurrence too: from its RECURRENCE-ID on, each
    // occurrence moves as the override moved its own and takes its title, place and length.
    struct ThisAndFutureOverride {
        TimePoint from;
        TimePoint::duration shift, length;
        const IcsEvent* override;
    };

    void takeThisAndFutureOverrides() {
        for (const IcsEvent& change : m_series.thisAndFutureOverrides) {
            const TimePoint from = named(change.recurrenceId);
            const TimePoint begin = momentOf(change.start);
            const TimePoint::duration length = endOfOccurrence(change, change.start, begin) - begin;
            m_thisAndFuture.push_back({from, begin - from, length, &change});
            m_reach = std::max(m_reach, (begin > from ? begin - from : from - begin) + length);
        }
        std::sort(m_thisAndFuture.begin(), m_thisAndFuture.end(),
                  [](const ThisAndFutureOverride& a, const ThisAndFutureOverride& b) {
                      return a.from < b.from;
                  });
    }

    const IcsEvent& m_series;
    TimePoint m_start, m_end;
    const std::function<void(StoreEvent&&)>& m_emit;
    std::vector<TimePoint> m_excluded;  // sorted
    std::set<TimePoint> m_seen;
    std::optional<TimePoint::duration> m_fixedLength;
    std::vector<ThisAndFutureOverride> m_thisAndFuture;  // by `from`
    TimePoint::duration m_reach{};
};

// Where following a series' rules may leave out what lies before the range.
struct RuleBounds {
    // An occurrence whose wall-clock start (read as UTC) is before `surelyBefore` ends before
    // the range whatever the zone: its moment need not be worked out.
    Seconds surelyBefore = 0;
    // Where the rules may begin rather than at the series' start.
    SkipTarget target{};
};

RuleBounds boundsOf(const IcsEvent& series, const Occurrences& occurrences, TimePoint start) {
    const TimePoint firstBegin = momentOf(series.start);
    const auto lengthBound = occurrences.endOf(series.start, firstBegin) - firstBegin +
                             occurrences.reach() + std::chrono::days(2);
    RuleBounds bounds;
    bounds.surelyBefore =
        std::chrono::floor<seconds>(start - lengthBound).time_since_epoch().count();
    // The rules start a few days before that.
    bounds.target.day =
        static_cast<long>(
            std::chrono::floor<std::chrono::days>(start - lengthBound).time_since_epoch().count()) -
        2;
    // Rules of hours, minutes or seconds, which may give many occurrences a day, start closer: an
    // occurrence that starts earlier than the range less the event's length cannot reach it (a
    // day earlier still for floating times, which the user's zone moves).
    bounds.target.closeWall =
        std::chrono::floor<seconds>(start - (lengthBound - std::chrono::days(2)))
            .time_since_epoch()
            .count() -
        (series.start.zone ? 0 : 86400);
    return bounds;
}

// Whether `rule` steps by hours, minutes or seconds.
bool stepsWithinADay(const icalrecurrencetype& rule) {
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
           rule.freq == ICAL_HOURLY_RECURRENCE;
}

// The start to follow `rule` of `series` from. Given a start with a zone, libical's iterator
// keeps the wall time it moved a skipped time to for the occurrences after it. Days and longer
// periods follow the wall clock without a zone, with an UNTIL read as the wall time it is in the
// zone (`rule` is changed so); the zone is attached to each occurrence afterwards. Shorter
// periods count real time across the zone's changes, so they keep it.
icaltimetype ruleStartOf(const IcsEvent& series, icalrecurrencetype& rule) {
    icaltimetype ruleStart = series.start;
    if (stepsWithinADay(rule) || !series.start.zone) return ruleStart;
    ruleStart.zone = nullptr;
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date) {
        rule.until =
            icaltime_convert_to_zone(rule.until, const_cast<icaltimezone*>(series.start.zone));
        rule.until.zone = nullptr;
    }
    return ruleStart;
}

// Follows one rule of `series` (`text`) until the range `end`, offering its occurrences;
// `followed` counts the occurrences followed for the series, and `result` says where the series
// was cut short when it passes `maxOccurrences`.
void followRule(const IcsEvent& series, const std::string& text, const RuleBounds& bounds,
                bool skipAhead, TimePoint end, int maxOccurrences, Occurrences& occurrences,
                int& followed, SeriesExpansion& result) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    if (rule.freq == ICAL_NO_RECURRENCE || !letsSomeDayPass(rule, series.start)) return;
    const icaltimetype ruleStart = ruleStartOf(series, rule);
    const SkipTarget* skipTo = skipAhead ? &bounds.target : nullptr;
    // Rules of days and longer with the common parts are followed without libical, straight
    // from the period of the range's start.
    std::optional<PlainRuleWalk> plain;
    if (skipTo && !ruleStart.zone) plain = PlainRuleWalk::from(rule, ruleStart, skipTo->day);
    const RuleWalk walk = plain ? RuleWalk{} : iteratorFrom(rule, ruleStart, skipTo);
    icalrecur_iterator* iterator = walk.iterator;
    if (!iterator && !plain) return;
    auto next = [&]() { return plain ? plain->next() : icalrecur_iterator_next(iterator); };
    const TimePoint::duration reach = occurrences.reach();
    icaltimetype previous = series.start;
    bool first = true;
    long long taken = 0;
    for (icaltimetype t = next(); !icaltime_is_null_time(t); t = next()) {
        if (walk.limit >= 0 && taken++ == walk.limit) break;
        // A rule that stands still or runs backwards would never reach the range end.
        if (wallBefore(t, previous) || (!first && !wallBefore(previous, t))) break;
        if (++followed > maxOccurrences) {
            result = {false, previous};
            break;
        }
        first = false;
        previous = t;
        if (wallSeconds(t) < bounds.surelyBefore) continue;
        t.zone = series.start.zone;
        t.is_date = series.start.is_date;
        const TimePoint begin = momentOf(t);
        if (begin >= end + reach) break;
        occurrences.offer(t, begin, std::nullopt);
    }
    if (iterator) icalrecur_iterator_free(iterator);
}

}  // namespace

SeriesExpansion expandSeries(const IcsEvent& series, TimePoint start, TimePoint end, bool skipAhead,
                             int maxOccurrences, const std::function<void(StoreEvent&&)>& emit) {
    if (series.cancelled) return {};
    Occurrences occurrences(series, start, end, emit);
    occurrences.offer(series.start, momentOf(series.start), std::nullopt);
    if (series.isOverride) return {};

    const RuleBounds bounds = boundsOf(series, occurrences, start);
    int followed = 0;
    SeriesExpansion result;
    for (const std::string& text : series.rules) {
        followRule(series, text, bounds, skipAhead, end, maxOccurrences, occurrences, followed,
                   result);
        if (!result.complete) break;
    }
    for (const RecurrenceDate& rdate : series.rdates) {
        std::optional<TimePoint> finish;
        if (rdate.end) {
            finish = momentOf(*rdate.end);
        } else if (rdate.duration) {
            finish = momentOf(addDays(rdate.start, nominalDays(*rdate.duration))) +
                     seconds{exactSeconds(*rdate.duration)};
        }
        occurrences.offer(rdate.start, momentOf(rdate.start), finish);
    }
    return result;
}

}  // namespace dorvane::ics
