// The reader's own walk of plain rules against libical's iterator followed from the rule's start:
// every occurrence from the day the walk is asked to start at on, for every combination of the
// parts the walk follows, over starts at month ends, on a leap day and late in the day.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <optional>
#include <string>
#include <vector>

#include "calendar/ics/IcsPlainRule.h"
#include "calendar/ics/IcsWallClock.h"

namespace dorvane::ics {
namespace {

// Rules with neither COUNT nor UNTIL never end, so each comparison stops here. A daily COUNT=45
// series walked from before its start is cut at this limit and does not reach its own end.
constexpr std::size_t kCompared = 40;

// A running day number lets a target be found by plain addition across month ends: 31 January 2024
// plus 45 is 16 March. The time of day and the zone play no part.
long long dayOf(const icaltimetype& t) {
    return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
}

// The first kCompared occurrences on or after `targetDay` that `next` gives, the start aside
// (the series' own start is listed whether or not a rule gives it).
template <typename Next>
std::vector<std::string> occurrencesFrom(Next next, const icaltimetype& start,
                                         long long targetDay) {
    std::vector<std::string> found;
    int walked = 0;
    // The null time ends a finite rule. The cap on steps stops a source that keeps giving
    // occurrences before the target day, which would never fill the list.
    for (icaltimetype t = next();
         !icaltime_is_null_time(t) && found.size() < kCompared && ++walked < 20000; t = next()) {
        // Both sides pass through this filter, so a walk may begin earlier than the day asked for
        // and still agree. What has to match is the list from that day on.
        if (dayOf(t) < targetDay || icaltime_compare(t, start) == 0) continue;
        // The text is copied because libical hands out a buffer it reuses later. It also keeps a
        // date (20240115) distinct from a date with a time.
        found.emplace_back(icaltime_as_ical_string(t));
    }
    return found;
}

std::vector<std::string> libicalFrom(const icalrecurrencetype& rule, const icaltimetype& start,
                                     long long targetDay) {
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
    // A rule libical will not iterate counts as having no occurrences, so a walk that accepts it
    // must give none either.
    if (!iterator) return {};
    auto found =
        occurrencesFrom([&] { return icalrecur_iterator_next(iterator); }, start, targetDay);
    icalrecur_iterator_free(iterator);
    return found;
}

// Four frequencies, 24 parts, 7 endings, 7 starts and 4 target days make 18,816 combinations.
// Those the walk declines are skipped, not failed.
TEST(IcsPlainRule, GivesWhatLibicalGivesFromAnyDay) {
    const char* const frequencies[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    const char* const parts[] = {"",
                                 ";INTERVAL=2",
                                 ";INTERVAL=3",
                                 ";BYDAY=MO,WE",
                                 ";BYDAY=TU,TH,FR;WKST=MO",
                                 ";INTERVAL=2;BYDAY=SU,TU;WKST=SU",
                                 ";INTERVAL=2;BYDAY=SA,MO;WKST=TU",
                                 ";BYDAY=SA,SU;BYMONTH=3,10",
                                 ";BYMONTHDAY=1,15",
                                 ";INTERVAL=2;BYMONTHDAY=31,5",
                                 ";BYMONTHDAY=29,30",
                                 ";BYMONTH=2,6",
                                 ";BYMONTH=12;BYMONTHDAY=24",
                                 ";BYMONTH=1,2,3;BYMONTHDAY=31",
                                 ";BYDAY=2TU",
                                 ";BYDAY=-1FR",
                                 ";INTERVAL=2;BYDAY=1MO,-1MO",
                                 ";BYDAY=5SU",
                                 ";BYDAY=-5WE,3WE",
                                 ";BYDAY=MO,2MO,-2SA",
                                 ";BYDAY=4TH;BYMONTH=11",
                                 ";BYDAY=-1SU;BYMONTH=3,10",
                                 ";BYDAY=SU,5MO;BYMONTH=2,5",
                                 ";INTERVAL=3;BYDAY=TH;BYMONTH=1,12;WKST=MO"};
    // COUNT=1 leaves at most one occurrence, and the UNTIL of 2024 lies before the start of 31
    // December 2025, so series that are over at once are covered too.
    const char* const endings[] = {"",
                                   ";COUNT=1",
                                   ";COUNT=7",
                                   ";COUNT=45",
                                   ";UNTIL=20260315",
                                   ";UNTIL=20260315T093000",
                                   ";UNTIL=20240301T093000Z"};
    const char* const starts[] = {"20240131T093000", "20240229T093000", "20230326T023000",
                                  "20251231T233000", "20240115",        "20240229",
                                  "20210531"};
    // Day -10 asks from before the series exists, and 1 skips just the start. A daily COUNT=45
    // ends on day 44, so 45 is the first day past it; 800 makes the walk account for over two
    // years it does not list.
    const int laterDays[] = {-10, 1, 45, 800};

    int walked = 0;
    for (const char* frequency : frequencies)
        for (const char* part : parts)
            for (const char* ending : endings)
                for (const char* startText : starts) {
                    const std::string text = std::string("FREQ=") + frequency + part + ending;
                    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
                    icaltimetype start = icaltime_from_string(startText);
                    // With the zone gone, 20240301T093000Z means 09:30 on the wall clock, so a
                    // series at 09:30 still includes 1 March, as UNTIL is inclusive.
                    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date)
                        rule.until.zone = nullptr;  // read on the start's wall clock
                    for (int later : laterDays) {
                        const long long targetDay = dayOf(start) + later;
                        // Walking uses the object up, so each target day gets a new one.
                        std::optional<PlainRuleWalk> plain =
                            PlainRuleWalk::from(rule, start, targetDay);
                        if (!plain) continue;
                        ++walked;
                        SCOPED_TRACE(text + " from " + startText + ", day " +
                                     std::to_string(later) + " on");
                        EXPECT_EQ(occurrencesFrom([&] { return plain->next(); }, start, targetDay),
                                  libicalFrom(rule, start, targetDay));
                    }
                }
    // Without this floor the test would pass even if every rule were declined.
    EXPECT_GT(walked, 1000);
}

// The rules a calendar most often holds are walked by the reader itself; rules whose meaning
// the walk does not follow are left to libical.
TEST(IcsPlainRule, TakesTheCommonRulesAndLeavesTheRest) {
    struct Case {
        const char* rule;
        const char* start;
        bool walked;
    };
    // Neighbouring rows show where the line runs: 4TH within BYMONTH=11 is taken but 20MO in a
    // bare year is not, and a monthly rule is taken on the 12th but declined from the 31st, which
    // some months lack.
    const Case cases[] = {
        {"FREQ=WEEKLY;BYDAY=MO,WE;WKST=MO;UNTIL=20300101T000000", "20260105T090000", true},
        {"FREQ=WEEKLY;INTERVAL=2;COUNT=30", "20260105T090000", true},
        {"FREQ=MONTHLY;BYMONTHDAY=12;COUNT=30", "20260112", true},
        {"FREQ=YEARLY", "20260112", true},
        {"FREQ=MONTHLY;BYDAY=2TU", "20260113T090000", true},
        {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=12", "20260130T090000", true},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "20261126", true},
        {"FREQ=YEARLY;BYDAY=20MO", "20260518T090000", false},  // numbered in the year
        {"FREQ=WEEKLY;BYDAY=2MO", "20260112T090000", false},
        {"FREQ=MONTHLY;BYDAY=6MO", "20260112T090000", false},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", "20260131T090000", false},
        {"FREQ=MONTHLY", "20260131T090000", false},
        {"FREQ=YEARLY", "20240229", false},
        {"FREQ=WEEKLY;BYDAY=MO;COUNT=10", "20260106T090000", true},  // the start is no Monday
        {"FREQ=WEEKLY;COUNT=6000", "20260106T090000", false},
        {"FREQ=DAILY;BYSETPOS=1", "20260106T090000", false},
        {"FREQ=WEEKLY;INTERVAL=2;BYMONTH=3", "20260106T090000", false},
        {"FREQ=HOURLY", "20260106T090000", false},
        {"FREQ=DAILY;UNTIL=20260110", "20260106T090000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = icaltime_from_string(c.start);
        // Only acceptance is checked, not what the walk gives. The ten Mondays from 6 January 2026
        // are over by 16 March, before the target of 16 April, yet a walk is still expected: a
        // finished series is not a declined one.
        EXPECT_EQ(PlainRuleWalk::from(rule, start, dayOf(start) + 100).has_value(), c.walked);
    }
}

}  // namespace
}  // namespace dorvane::ics
