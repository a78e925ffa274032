#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "calendar/CombinedCalendarStore.h"
#include "calendar/DistinctTitles.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> titlesOf(const std::vector<StoreCalendar>& calendars) {
    std::vector<std::string> titles;
    for (const StoreCalendar& calendar : calendars) titles.push_back(calendar.title);
    return titles;
}

// Calendars of one title are told apart by where they come from, whichever kind of source
// each is; the rest keep their titles and every calendar its place.
TEST(DistinctTitles, SharedTitlesGetTheirOriginsThenNumbers) {
    struct Case {
        const char* what;
        std::vector<StoreCalendar> calendars;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"no title shared",
         {{"Personal", "caldav:a:/p/", "CalDAV", "ada on cal.example.org"},
          {"Work", "/home/ada/work.ics", "file", "/home/ada/work.ics"}},
         {"Personal", "Work"}},
        {"a CalDAV calendar and a file",
         {{"Personal", "caldav:a:/p/", "CalDAV", "ada on cal.example.org"},
          {"Personal", "/home/ada/personal.ics", "file", "/home/ada/personal.ics"}},
         {"Personal (ada on cal.example.org)", "Personal (/home/ada/personal.ics)"}},
        {"the desktop store, a published calendar and a folder",
         {{"Family", "eds:1", "local", "On This Computer"},
          {"Family", "web:family", "Web", "family"},
          {"Family", "/home/ada/cal/family", "folder", "/home/ada/cal/family"}},
         {"Family (On This Computer)", "Family (family)", "Family (/home/ada/cal/family)"}},
        {"one origin twice: numbered by identifier",
         {{"Team", "eds:2", "local", "Work"}, {"Team", "eds:1", "local", "Work"}},
         {"Team (Work) 2", "Team (Work)"}},
        {"no origin: the title stays, the other gets its origin",
         {{"Home", "eds:1", "local", ""}, {"Home", "/x/home.ics", "file", "/x/home.ics"}},
         {"Home", "Home (/x/home.ics)"}},
        {"a title with its origin already borne",
         {{"Work (ada)", "eds:1", "local", "x"},
          {"Work", "caldav:a:/w/", "CalDAV", "ada"},
          {"Work", "caldav:b:/w/", "CalDAV", "bob"}},
         {"Work (ada) 2", "Work (ada)", "Work (bob)"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        std::vector<StoreCalendar> calendars = item.calendars;
        makeTitlesDistinct(calendars);
        EXPECT_EQ(titlesOf(calendars), item.titles);
        for (std::size_t i = 0; i < calendars.size(); ++i) {
            EXPECT_EQ(calendars[i].calendarIdentifier, item.calendars[i].calendarIdentifier);
        }
    }
}

// Real sources: a file and a folder both named "Personal" are listed apart, and a calendar
// asked by its identifier bears the same title as in the listing.
TEST(DistinctTitles, TheCombinedStoreTellsSourcesApartAlikeInEveryAnswer) {
    test::TemporaryFolder folder;
    const std::string event =
        "BEGIN:VEVENT\r\nUID:e1\r\nDTSTART:20270105T090000Z\r\nDTEND:20270105T100000Z\r\n"
        "SUMMARY:Dentist\r\nEND:VEVENT\r\n";
    test::writeFile(folder / "personal.ics",
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                    "X-WR-CALNAME:Personal\r\n" +
                        event + "END:VCALENDAR\r\n");
    test::writeFile(folder / "shared" / "displayname", "Personal");
    test::writeFile(folder / "shared" / "a.ics",
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event + "END:VCALENDAR\r\n");
    test::writeFile(folder / "work.ics",
                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event + "END:VCALENDAR\r\n");
    auto store = CombinedCalendarStore::open({{folder / "personal.ics", false, false},
                                              {folder / "shared", false, false},
                                              {folder / "work.ics", false, false}},
                                             false);
    const auto calendars = store->calendarsForEntityType();
    const fs::path real = fs::canonical(folder.path());
    EXPECT_EQ(titlesOf(calendars),
              (std::vector<std::string>{"Personal (" + (real / "personal.ics").string() + ")",
                                        "Personal (" + (real / "shared").string() + ")", "work"}));
    for (const StoreCalendar& calendar : calendars) {
        const auto asked = store->calendarWithIdentifier(calendar.calendarIdentifier);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->title, calendar.title);
    }
}

}  // namespace
}  // namespace dorvane
