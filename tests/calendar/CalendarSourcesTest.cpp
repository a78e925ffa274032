#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "calendar/CalendarSources.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using test::ScopedEnvironment;

TEST(CalendarSources, ExplicitPathsReplaceSettingsWhichReplaceStandardPlaces) {
    test::TemporaryFolder folder;
    ScopedEnvironment home("HOME", (folder / "home").string());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    test::writeFile(folder / "data/calendars/work/displayname", "Work");
    SettingsStore settings(folder / "settings.json");

    EXPECT_THAT(CalendarSources::resolve(settings, {}),
                ElementsAre(CalendarSource{folder / "data/calendars", false, false}));

    settings.setObject(TextList{"/srv/one.ics", "~/two"}, keys::CalendarSources);
    EXPECT_THAT(CalendarSources::resolve(settings, {}),
                ElementsAre(CalendarSource{"/srv/one.ics", true, false},
                            CalendarSource{folder / "home/two", true, false}));

    EXPECT_THAT(CalendarSources::resolve(settings, {"x.ics"}),
                ElementsAre(CalendarSource{"x.ics", true, false}));
}

TEST(CalendarSources, StandardPlacesAreSkippedWhenMissing) {
    test::TemporaryFolder folder;
    ScopedEnvironment home("HOME", (folder / "home").string());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    EXPECT_THAT(CalendarSources::standardPlaces(), IsEmpty());

    test::writeFile(folder / "home/.calendars/family/displayname", "Family");
    test::writeFile(folder / "data/evolution/calendar/system/calendar.ics", test::calendarText(""));
    test::writeFile(folder / "data/evolution/calendar/trash/other.ics", test::calendarText(""));
    const auto places = CalendarSources::standardPlaces();
    EXPECT_THAT(places,
                ElementsAre(CalendarSource{folder / "home/.calendars", false, false},
                            CalendarSource{folder / "data/evolution/calendar/system/calendar.ics",
                                           false, true, true}));

    IcsCalendarStore store(places);
    std::vector<std::string> titles;
    for (const auto& calendar : store.calendarsForEntityType()) titles.push_back(calendar.title);
    EXPECT_THAT(titles, ElementsAre("Family", "system"));
    EXPECT_THAT(store.problems(), IsEmpty());
}

TEST(CalendarSources, DisplayNamesThatAreNoSmallFileAreNamedAndPassedOver) {
    // Found in the standard places with no option given: a FIFO must not block the listing,
    // a link to /dev/zero must not fill memory.
    test::TemporaryFolder folder;
    ScopedEnvironment home("HOME", (folder / "home").string());
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    const fs::path calendars = folder / "home/.calendars";
    for (const char* name : {"big", "fifo", "good", "zero"}) {
        test::writeFile(calendars / name / "event.ics", test::calendarText(""));
    }
    test::writeFile(calendars / "good/displayname", "Good\n");
    test::writeFile(calendars / "big/displayname", std::string(64 * 1024, 'B'));
    ASSERT_EQ(::mkfifo((calendars / "fifo/displayname").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", calendars / "zero/displayname");

    test::FifoRescue rescue(calendars / "fifo/displayname");
    IcsCalendarStore store(CalendarSources::standardPlaces());
    std::vector<std::string> titles;
    for (const auto& calendar : store.calendarsForEntityType()) titles.push_back(calendar.title);
    EXPECT_FALSE(rescue.fired()) << "listing the calendars blocked on the FIFO";
    EXPECT_THAT(titles, ElementsAre("big", "fifo", "Good", "zero"));
    std::vector<std::string> problems;
    for (const auto& problem : store.problems()) problems.push_back(problem.describe());
    const std::string prefix = "not used as the calendar's name: it ";
    EXPECT_THAT(problems, ElementsAre(StartsWith((calendars / "big/displayname").string() + ": " +
                                                 prefix + "holds 65536 bytes"),
                                      StartsWith((calendars / "fifo/displayname").string() + ": " +
                                                 prefix + "is a FIFO"),
                                      StartsWith((calendars / "zero/displayname").string() + ": " +
                                                 prefix + "is a character device")));
}

}  // namespace
}  // namespace dorvane
