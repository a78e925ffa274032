/*
 * Checks the shortcuts for recurrence rules with a COUNT, which pick a rule up near the day wanted
 * instead of walking from its first occurrence. The reference is libical's full walk from the
 * start: the shortened walk must give the same text as the end of the full one. Rules with one
 * occurrence in each period need only a lowered COUNT, while rules with BY parts get an iterator
 * and the number of occurrences still allowed. Other tests list rules that each shortcut must
 * refuse.
 */
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <optional>
#include <string>
#include <vector>

#include "calendar/ics/IcsCountedRule.h"

namespace dorvane::ics {
namespace {

// The occurrences `iterator` gives, at most `limit` of them when that is not negative, as text;
// frees the iterator.
std::vector<std::string> drain(icalrecur_iterator* iterator, long long limit = -1) {
    std::vector<std::string> occurrences;
    // A limit of 2 is seen as 2, then 1, then 0, so two occurrences are kept and the third,
    // already fetched, is dropped. The default of -1 counts down away from 0, which leaves the
    // null time as the only end.
    for (icaltimetype t = icalrecur_iterator_next(iterator);
         limit-- != 0 && !icaltime_is_null_time(t); t = icalrecur_iterator_next(iterator)) {
        // The string lies in a buffer that libical reuses, so it is copied at once.
        occurrences.emplace_back(icaltime_as_ical_string(t));
    }
    icalrecur_iterator_free(iterator);
    return occurrences;
}

// Every occurrence libical's own iterator gives for `rule` from `start`, as text.
std::vector<std::string> walk(const icalrecurrencetype& rule, icaltimetype start) {
    // Without a limit the walk goes on until libical ends it, so the rule needs a COUNT or another
    // end.
    return drain(icalrecur_iterator_new(rule, start));
}

// The occurrences on or after `day` (yyyymmdd).
std::vector<std::string> onOrAfter(const std::vector<std::string>& occurrences,
                                   const std::string& day) {
    // Dates written yyyymmdd have a fixed width, so comparing the first eight characters as text
    // orders them by date. The time of day plays no part.
    std::vector<std::string> later;
    for (const std::string& t : occurrences)
        if (t.substr(0, 8) >= day) later.push_back(t);
    return later;
}

// The zone is attached without converting the clock time: 09:00 stays 09:00, now in Berlin. With a
// null zone the time stays as parsed, floating or UTC.
icaltimetype startAt(const char* text, const char* zone) {
    icaltimetype start = icaltime_from_string(text);
    if (zone) start = icaltime_set_timezone(&start, icaltimezone_get_builtin_timezone(zone));
    return start;
}

// Followed from a later occurrence with COUNT lowered by the periods passed, a rule gives the
// rest of the occurrences it gives from its start, whichever occurrence it starts from (one a
// change of clocks moved among them).
TEST(IcsCountedRuleTest, FollowedFromALaterPeriodTheRuleGivesTheRestOfItsOccurrences) {
    struct Case {
        const char* rule;
        const char* start;
        const char* zone;  // null: floating, or UTC when the start ends in Z
    };
    // The starts lie on days that each month or year has, such as the 28th. Two Berlin rows meet a
    // change of clocks: 02:30 on 25 October 2020 occurs twice, and 02:00 does not exist on 31
    // March 2019, the third day of its rule.
    const Case cases[] = {
        {"FREQ=WEEKLY;COUNT=522", "20200106T090000", "Europe/Berlin"},
        {"FREQ=WEEKLY;INTERVAL=2;COUNT=40", "20201025T023000", "Europe/Berlin"},
        {"FREQ=DAILY;COUNT=3650", "20190329T020000", "Europe/Berlin"},
        {"FREQ=DAILY;INTERVAL=3;COUNT=2", "20200101", nullptr},
        {"FREQ=MONTHLY;COUNT=130", "20150128T100000", "America/New_York"},
        {"FREQ=MONTHLY;INTERVAL=5;COUNT=17", "20151128", nullptr},
        {"FREQ=YEARLY;COUNT=30", "20000228T120000", nullptr},
        {"FREQ=HOURLY;INTERVAL=7;COUNT=5000", "20200301T000000Z", nullptr},
        {"FREQ=MINUTELY;INTERVAL=45;COUNT=2000", "20200301T001500Z", nullptr},
    };
    for (const Case& c : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = startAt(c.start, c.zone);
        ASSERT_TRUE(countIsAnEndDate(rule, start)) << c.rule;
        const std::vector<std::string> all = walk(rule, start);
        // Makes sure the reference is complete before parts of it are compared.
        ASSERT_EQ(all.size(), static_cast<std::size_t>(rule.count)) << c.rule;
        // Tries about eight occurrences spread over the series: 522 of them give steps of 74. The
        // lower bound of 1 keeps the loop moving for the rule with COUNT=2, where 2 / 7 is 0.
        for (std::size_t k = 0; k < all.size(); k += std::max<std::size_t>(1, all.size() / 7)) {
            icaltimetype later = icaltime_from_string(all[k].c_str());
            // The text of an occurrence does not name its zone, so the start's zone is put back;
            // otherwise a Berlin time would be followed as a floating one.
            later.zone = start.zone;
            icalrecurrencetype rest = rule;
            // A period is one step of INTERVAL and holds one occurrence, so periods can be taken
            // straight from COUNT: from occurrence 74 of 522, 448 are left.
            rest.count -= static_cast<int>(periodsBetween(rule, start, later));
            EXPECT_EQ(walk(rest, later), std::vector<std::string>(all.begin() + k, all.end()))
                << c.rule << " from occurrence " << k;
        }
    }
}

// Moved on to just before a day, then followed with COUNT lowered, a rule gives exactly its
// occurrences from that day on.
TEST(IcsCountedRuleTest, MovedOnBeforeADayTheRuleGivesItsOccurrencesFromThatDay) {
    struct Case {
        const char* rule;
        const char* start;
        const char* zone;
    };
    const Case cases[] = {
        {"FREQ=WEEKLY;COUNT=522", "20200106T090000", "Europe/Berlin"},
        {"FREQ=DAILY;INTERVAL=2;COUNT=3000", "20190329T020000", "Europe/Berlin"},
        {"FREQ=MONTHLY;INTERVAL=5;COUNT=60", "20151128", nullptr},
        {"FREQ=MONTHLY;COUNT=130", "20150115T100000", "America/New_York"},
        {"FREQ=YEARLY;INTERVAL=3;COUNT=40", "20000315T120000", nullptr},
        {"FREQ=HOURLY;INTERVAL=7;COUNT=5000", "20200301T013000Z", nullptr},
    };
    // The days fall before, inside and after the series. By the last one the weekly rule has long
    // ended, while the yearly rule, 40 steps of three years from 2000, goes on until 2117.
    const char* days[] = {"20150101", "20200106", "20210301", "20230115",
                          "20240229", "20290325", "20601231"};
    for (const Case& c : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = startAt(c.start, c.zone);
        const std::vector<std::string> all = walk(rule, start);
        for (const char* day : days) {
            const std::string dayText(day);
            const icaltimetype dayTime = icaltime_from_string(day);
            // Days since 1970, counted from midnight UTC, so the division leaves no remainder:
            // 20200106 is day 18267.
            const long long targetDay = icaltime_as_timet(dayTime) / 86400;
            const icaltimetype from = movedOnBefore(rule, start, targetDay);
            icalrecurrencetype rest = rule;
            rest.count -= static_cast<int>(periodsBetween(rule, start, from));
            // To libical a COUNT of 0 means no limit, so a rule that is used up must not be
            // walked. The moved start may lie before the day, which is why the occurrences are
            // filtered by it.
            const std::vector<std::string> fromThatDay =
                rest.count > 0 ? onOrAfter(walk(rest, from), dayText) : std::vector<std::string>{};
            EXPECT_EQ(fromThatDay, onOrAfter(all, dayText)) << c.rule << " before " << day;
        }
    }
}

TEST(IcsCountedRuleTest, RulesWhosePeriodsMayHoldOtherThanOneOccurrenceAreFollowedFromTheStart) {
    struct Case {
        const char* rule;
        const char* start;
        const char* zone;
    };
    // Lowering COUNT by periods would go wrong for rows such as BYDAY=MO,WE, where ten occurrences
    // take five weeks and not ten.
    const Case cases[] = {
        {"FREQ=WEEKLY", "20200106T090000", nullptr},                         // no COUNT
        {"FREQ=WEEKLY;UNTIL=20210101T000000Z", "20200106T090000", nullptr},  // UNTIL ends it
        {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10", "20200106T090000", nullptr},
        {"FREQ=MONTHLY;BYSETPOS=-1;BYDAY=FR;COUNT=10", "20200131T090000", nullptr},
        {"FREQ=MONTHLY;COUNT=10", "20200131T090000", nullptr},          // no 31st in some months
        {"FREQ=YEARLY;COUNT=10", "20200229", nullptr},                  // 29 February
        {"FREQ=HOURLY;COUNT=100", "20200329T000000", "Europe/Berlin"},  // real hours, zone
    };
    for (const Case& c : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        EXPECT_FALSE(countIsAnEndDate(rule, startAt(c.start, c.zone))) << c.rule;
    }
}

// A rule with BY parts whose occurrences repeat alike every cycle, walked from close before a
// day with the occurrences COUNT still allows, gives exactly libical's own occurrences from that
// day on: none when COUNT ended it before, all of the rest otherwise.
TEST(IcsCountedRuleTest, RulesThatRepeatAlikeEachCycleAreWalkedFromCloseBeforeADay) {
    struct Case {
        const char* rule;
        const char* start;
        const char* zone;
    };
    const Case cases[] = {
        {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=500", "20200108T090000", "Europe/Berlin"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,TU,SA;WKST=SU;COUNT=300", "20191027T023000",
         "Europe/Berlin"},
        {"FREQ=WEEKLY;BYDAY=FR;BYHOUR=8,17;COUNT=700", "20200103T120000", nullptr},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=2600", "20200104T070000Z", nullptr},
        {"FREQ=DAILY;INTERVAL=3;BYDAY=TU,SA;COUNT=400", "20200101", nullptr},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=240", "20200110T100000", "America/New_York"},
        {"FREQ=MONTHLY;BYMONTHDAY=-1,27;COUNT=200", "20200229", nullptr},
        {"FREQ=MONTHLY;BYDAY=2TU;COUNT=120", "20200301T183000", "Europe/Berlin"},
        {"FREQ=MONTHLY;INTERVAL=2;BYDAY=1MO,-1FR,3TU,-1TU;COUNT=90", "20191215T080000", nullptr},
        {"FREQ=MONTHLY;COUNT=100;BYHOUR=9,14", "20200120T090000", nullptr},
        {"FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU;COUNT=60", "20200101T010000Z", nullptr},
        {"FREQ=YEARLY;BYMONTH=2,6;BYMONTHDAY=5,20;COUNT=80", "20200606", nullptr},
        {"FREQ=YEARLY;INTERVAL=2;BYMONTH=7;COUNT=20", "20210715T120000", nullptr},
    };
    const char* days[] = {"20200101", "20200320", "20220101", "20230115",
                          "20240229", "20271031", "20350701", "20601231"};
    for (const Case& c : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = startAt(c.start, c.zone);
        const std::vector<std::string> all = walk(rule, start);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(rule.count)) << c.rule;
        // Guards against a test that compares nothing: if the shortcut were declined for each day,
        // the loop would pass without a single check.
        bool skipped = false;
        for (const char* day : days) {
            const std::string dayText(day);
            const long long targetDay = icaltime_as_timet(icaltime_from_string(day)) / 86400;
            // There are three answers: none when the shortcut is not taken, a null iterator when
            // COUNT ended the series before the day, or an iterator with the number of occurrences
            // it may still give.
            std::optional<CountedWalk> counted = countedWalkFrom(rule, start, targetDay);
            if (!counted) continue;
            skipped = true;
            const std::vector<std::string> fromThatDay =
                counted->iterator ? onOrAfter(drain(counted->iterator, counted->remaining), dayText)
                                  : std::vector<std::string>{};
            const std::vector<std::string> expected = onOrAfter(all, dayText);
            EXPECT_EQ(fromThatDay, expected) << c.rule << " from " << day;
        }
        EXPECT_TRUE(skipped) << c.rule << " was never walked from close before a day";
    }
}

TEST(IcsCountedRuleTest, RulesWhoseCyclesMayDifferAreNotWalkedFromCloseBeforeADay) {
    const char* rules[] = {
        "FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR;COUNT=100",
        "FREQ=MONTHLY;BYDAY=MO;COUNT=100",       // four or five Mondays a month
        "FREQ=MONTHLY;BYDAY=5FR;COUNT=100",      // a fifth Friday in some months
        "FREQ=MONTHLY;BYMONTHDAY=30;COUNT=100",  // no 30 February
        "FREQ=MONTHLY;BYMONTHDAY=13;BYDAY=FR;COUNT=20",
        "FREQ=YEARLY;BYDAY=20MO;COUNT=20",
        "FREQ=YEARLY;BYWEEKNO=1;COUNT=20",
        "FREQ=DAILY;BYMONTH=1;COUNT=100",
        "FREQ=WEEKLY;BYDAY=MO;UNTIL=20400101T000000Z",
        "FREQ=WEEKLY;BYDAY=MO",
        "FREQ=HOURLY;BYDAY=MO;COUNT=1000",
    };
    const icaltimetype start = startAt("20200106T090000", nullptr);
    // Ten years after the start, so that a refusal comes from the rule and not from a day too
    // close to be worth skipping to.
    const long long farDay = icaltime_as_timet(icaltime_from_string("20300101")) / 86400;
    for (const char* text : rules) {
        std::optional<CountedWalk> counted =
            countedWalkFrom(icalrecurrencetype_from_string(text), start, farDay);
        EXPECT_FALSE(counted) << text;
        // The expectation above does not stop the test, so an iterator given against it still has
        // to be freed here.
        if (counted && counted->iterator) icalrecur_iterator_free(counted->iterator);
    }
}

}  // namespace
}  // namespace dorvane::ics
