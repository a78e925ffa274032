#include <gtest/gtest.h>
#include <libical/ical.h>

#include <string>
#include <vector>

#include "calendar/IcsCountedRule.h"

namespace dorvane {
namespace {

// Every occurrence libical's own iterator gives for `rule` from `start`, as text.
std::vector<std::string> walk(const icalrecurrencetype& rule, icaltimetype start) {
    std::vector<std::string> occurrences;
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, start);
    for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(iterator)) {
        occurrences.emplace_back(icaltime_as_ical_string(t));
    }
    icalrecur_iterator_free(iterator);
    return occurrences;
}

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
        ASSERT_EQ(all.size(), static_cast<std::size_t>(rule.count)) << c.rule;
        for (std::size_t k = 0; k < all.size(); k += std::max<std::size_t>(1, all.size() / 7)) {
            icaltimetype later = icaltime_from_string(all[k].c_str());
            later.zone = start.zone;
            icalrecurrencetype rest = rule;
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
    const char* days[] = {"20150101", "20200106", "20210301", "20230115",
                          "20240229", "20290325", "20601231"};
    for (const Case& c : cases) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = startAt(c.start, c.zone);
        const std::vector<std::string> all = walk(rule, start);
        for (const char* day : days) {
            const std::string dayText(day);
            const icaltimetype dayTime = icaltime_from_string(day);
            const long long targetDay = icaltime_as_timet(dayTime) / 86400;
            const icaltimetype from = movedOnBefore(rule, start, targetDay);
            icalrecurrencetype rest = rule;
            rest.count -= static_cast<int>(periodsBetween(rule, start, from));
            std::vector<std::string> fromThatDay, expected;
            if (rest.count > 0) {
                for (const std::string& t : walk(rest, from))
                    if (t.substr(0, 8) >= dayText) fromThatDay.push_back(t);
            }
            for (const std::string& t : all)
                if (t.substr(0, 8) >= dayText) expected.push_back(t);
            EXPECT_EQ(fromThatDay, expected) << c.rule << " before " << day;
        }
    }
}

TEST(IcsCountedRuleTest, RulesWhosePeriodsMayHoldOtherThanOneOccurrenceAreFollowedFromTheStart) {
    struct Case {
        const char* rule;
        const char* start;
        const char* zone;
    };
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

}  // namespace
}  // namespace dorvane
