#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "calendar/CalendarSources.h"
#include "calendar/IcsCalendarStore.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
                                           false, true}));

    IcsCalendarStore store(places);
    std::vector<std::string> titles;
    for (const auto& calendar : store.calendarsForEntityType()) titles.push_back(calendar.title);
    EXPECT_THAT(titles, ElementsAre("Family", "system"));
    EXPECT_THAT(store.problems(), IsEmpty());
}

}  // namespace
}  // namespace dorvane
