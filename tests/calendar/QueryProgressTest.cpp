#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calendar/CombinedCalendarStore.h"
#include "calendar/FileBuffer.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "calendar/ics/IcsIndexCache.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::at;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A calendar of `count` one-hour events in January 2026, a minute apart.
std::string manyEvents(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "DTSTART:202601%02dT%02d%02d00Z\r\n", 10 + i / 1440,
                      i / 60 % 24, i % 60);
        body += test::eventText("e" + std::to_string(i), std::string(start) + "DURATION:PT1H\r\n");
    }
    return test::calendarText(body);
}

std::string oneEvent(const std::string& uid) {
    return test::calendarText(
        test::eventText(uid, "DTSTART:20260112T090000Z\r\nDURATION:PT1H\r\n"));
}

// The files store behind the combined one the window and the command line use.
struct Stores {
    explicit Stores(std::vector<CalendarSource> sources) {
        auto files = std::make_unique<IcsCalendarStore>(std::move(sources));
        IcsCalendarStore* filesBackend = files.get();
        std::vector<std::unique_ptr<CalendarStore>> backends;
        backends.push_back(std::move(files));
        combined = std::make_unique<CombinedCalendarStore>(std::move(backends), filesBackend,
                                                           std::vector<std::string>{});
    }
    std::unique_ptr<CombinedCalendarStore> combined;
};

// The fractions a query of January 2026 over `calendars` reports, and how many events it found.
std::vector<double> fractionsOf(CalendarStore& store, std::vector<StoreCalendar> calendars,
                                std::size_t& found) {
    std::vector<double> fractions;
    EventPredicate predicate = store.predicateForEvents(
        at("2026-01-01T00:00:00Z"), at("2026-02-01T00:00:00Z"), std::move(calendars));
    predicate.progress = [&](double fraction) { fractions.push_back(fraction); };
    found = store.eventsMatchingPredicate(predicate).size();
    return fractions;
}

TEST(QueryProgress, FractionsRiseAndEndAtOneOverSeveralCalendars) {
    test::TemporaryFolder folder;
    // A large file changed since it was listed (read again by the query), a small one and a
    // folder of two files.
    test::writeFile(folder / "large.ics", manyEvents(3000));
    test::writeFile(folder / "small.ics", oneEvent("small"));
    test::writeFile(folder / "folder/a.ics", oneEvent("a"));
    test::writeFile(folder / "folder/b.ics", oneEvent("b"));
    Stores stores({{folder / "large.ics", true, false},
                   {folder / "small.ics", true, false},
                   {folder / "folder", true, false}});
    const std::vector<StoreCalendar> calendars = stores.combined->calendarsForEntityType();
    ASSERT_THAT(calendars, SizeIs(3));
    test::writeFile(folder / "large.ics", manyEvents(3001));

    std::size_t found = 0;
    const std::vector<double> fractions = fractionsOf(*stores.combined, calendars, found);
    EXPECT_EQ(found, 3004u);
    // Reading and expanding the large file, a third of the work, is told in many steps.
    ASSERT_GE(fractions.size(), 20u);
    EXPECT_LE(fractions.size(), 100u);
    EXPECT_GT(fractions.front(), 0.0);
    EXPECT_LT(fractions.front(), 0.05);
    for (std::size_t i = 1; i < fractions.size(); ++i)
        EXPECT_LT(fractions[i - 1], fractions[i]) << "at report " << i;
    EXPECT_EQ(fractions.back(), 1.0);

    // Asked again, the answer is at hand: still ends at 1.
    EXPECT_EQ(fractionsOf(*stores.combined, calendars, found).back(), 1.0);
}

TEST(QueryProgress, QueryWithNothingToDoReportsOneOnce) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "small.ics", oneEvent("small"));
    Stores stores({{folder / "small.ics", true, false}});
    std::size_t found = 0;
    EXPECT_THAT(fractionsOf(*stores.combined, {}, found), ElementsAre(1.0));
    const StoreCalendar gone{"Gone", (folder / "gone.ics").string(), "file"};
    EXPECT_THAT(fractionsOf(*stores.combined, {gone}, found), ElementsAre(1.0));
    EXPECT_EQ(found, 0u);
}

// Thrown by a progress callback to end the work it hears of.
struct Stop {};

// Whether the index cache holds a sound record of the file at `path` as it is now.
bool cachedAsItIs(const fs::path& path) {
    std::string error;
    const std::optional<FileIdentity> identity = identityAt(path, error);
    return identity && ics::index_cache::read(*identity, identity->size).has_value();
}

// Ended by its progress, a reading of the sources keeps nothing of a file read in part, neither a
// calendar nor a cache file; the next reading reads every file whole.
TEST(QueryProgress, ReadingOfSourcesEndedByItsProgressLeavesNoCacheFile) {
    test::TemporaryFolder folder;
    std::vector<CalendarSource> sources;
    std::vector<fs::path> files;
    for (const char* name : {"a.ics", "b.ics", "c.ics"}) {
        files.push_back(folder / name);
        test::writeFile(files.back(), manyEvents(3000));
        sources.push_back({files.back(), true, false});
    }
    ASSERT_GE(fs::file_size(files[0]), ics::index_cache::kMinCachedSize);
    Stores stores(sources);

    int reports = 0;
    const QueryProgress stopAtOnce = [&reports](double) {
        ++reports;
        throw Stop{};
    };
    EXPECT_THROW(stores.combined->readAllSources(stopAtOnce), Stop);
    EXPECT_EQ(reports, 1);
    for (const fs::path& file : files) EXPECT_FALSE(cachedAsItIs(file)) << file;

    stores.combined->readAllSources();
    for (const fs::path& file : files) EXPECT_TRUE(cachedAsItIs(file)) << file;
    EXPECT_THAT(stores.combined->calendarsForEntityType(), SizeIs(3));
    EXPECT_THAT(stores.combined->problems(), IsEmpty());
}

// A query ended by its progress, while it reads a changed file or while it expands its events,
// leaves no half answer to give again and no cache file of a file read in part.
TEST(QueryProgress, QueryEndedByItsProgressLeavesNoHalfAnswer) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "large.ics";
    test::writeFile(file, manyEvents(3000));
    Stores stores({{file, true, false}});
    const std::vector<StoreCalendar> calendars = stores.combined->calendarsForEntityType();
    test::writeFile(file, manyEvents(3001));
    EventPredicate predicate = stores.combined->predicateForEvents(
        at("2026-01-01T00:00:00Z"), at("2026-02-01T00:00:00Z"), calendars);

    // Stopped at its first report, in the scan of the changed file.
    predicate.progress = [](double) { throw Stop{}; };
    EXPECT_THROW(stores.combined->eventsMatchingPredicate(predicate), Stop);
    EXPECT_FALSE(cachedAsItIs(file));
    // Stopped while the file's events are expanded, some of them made.
    predicate.progress = [](double fraction) {
        if (fraction > 0.8) throw Stop{};
    };
    EXPECT_THROW(stores.combined->eventsMatchingPredicate(predicate), Stop);

    predicate.progress = {};
    EXPECT_EQ(stores.combined->eventsMatchingPredicate(predicate).size(), 3001u);
}

}  // namespace
}  // namespace dorvane
