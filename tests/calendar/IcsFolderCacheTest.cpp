#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "calendar/ics/IcsIndexCache.h"
#include "support/TestSupport.h"

// Folders of small files, one per event as sync tools keep them: one cache file for the whole
// folder, each file checked against it, zones read once for all files that define them alike.
namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;
using ::testing::HasSubstr;

// A zone of a fixed offset, named `tzid`.
std::string fixedZone(const std::string& tzid, const std::string& offset) {
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid +
           "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset +
           "\r\nTZOFFSETTO:" + offset + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// One file of a folder: the zones, then the events.
std::string folderFile(const std::string& events, const std::string& offset = "+0300") {
    return test::calendarText(fixedZone("Fixed/Zone", offset) + events);
}

std::string weekly(const std::string& uid, const std::string& title, int day = 10) {
    return test::eventText(uid,
                           "DTSTART;TZID=Fixed/Zone:202601" + std::to_string(day) +
                               "T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n",
                           title);
}

// An event of a year far from the ranges asked.
std::string later(const std::string& uid, const std::string& title) {
    return test::eventText(uid, "DTSTART;TZID=Fixed/Zone:20280110T100000\r\nDURATION:PT1H\r\n",
                           title);
}

// A folder with what each file may hold: a series with its override in the same file, a byte
// order mark, an event the scan cannot place, a broken file and one with a problem of its own,
// an event years after the ranges asked and a yearly one without an end, there in May only.
void writeFolder(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < 12; ++i) {
        test::writeFile(
            folder / ("event-" + std::to_string(i) + ".ics"),
            folderFile(weekly("uid-" + std::to_string(i), "Event " + std::to_string(i), 10 + i)));
    }
    test::writeFile(folder / "series.ics",
                    folderFile(weekly("series", "Series") +
                               test::eventText("series",
                                               "RECURRENCE-ID;TZID=Fixed/Zone:20260117T100000\r\n"
                                               "DTSTART;TZID=Fixed/Zone:20260118T150000\r\n"
                                               "DURATION:PT2H\r\n",
                                               "Moved")));
    test::writeFile(folder / "marked.ics", "\xEF\xBB\xBF" + folderFile(weekly("bom", "Marked")));
    test::writeFile(folder / "unplaced.ics",
                    folderFile(test::eventText(
                        "unplaced", "DTSTART:20260301T080000Z\r\nA LINE WITHOUT A COLON\r\n")));
    test::writeFile(folder / "broken.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
    test::writeFile(folder / "later.ics", folderFile(later("later", "Later")));
    test::writeFile(folder / "yearly.ics",
                    folderFile(test::eventText("yearly",
                                               "DTSTART;VALUE=DATE:20200505\r\n"
                                               "RRULE:FREQ=YEARLY\r\n",
                                               "Yearly")));
    test::writeFile(folder / "unknown-zone.ics",
                    test::calendarText(test::eventText(
                        "unknown", "DTSTART;TZID=Nowhere/Zone:20260120T090000\r\n", "Unknown")));
}

// Everything a store gives for `folder`: its occurrences in the first half of 2026, then its
// problems.
std::vector<std::string> listing(IcsCalendarStore& store, TimePoint start = test::local(2026, 1, 1),
                                 TimePoint end = test::local(2026, 7, 1)) {
    const auto calendars = store.calendarsForEntityType();
    EventPredicate predicate{start, end, calendars, {}, false};
    std::vector<std::string> lines;
    for (const StoreEvent& e : store.eventsMatchingPredicate(predicate)) {
        lines.push_back(e.title + " " + std::to_string(e.startDate.time_since_epoch().count()) +
                        " " + std::to_string(e.endDate.time_since_epoch().count()));
    }
    for (const SourceProblem& p : store.problems()) lines.push_back(p.describe());
    return lines;
}

std::vector<std::string> listing(const fs::path& folder, TimePoint start = test::local(2026, 1, 1),
                                 TimePoint end = test::local(2026, 7, 1)) {
    IcsCalendarStore store({{folder, true, false}});
    return listing(store, start, end);
}

std::vector<std::string> coldListing(const fs::path& folder) {
    TemporaryFolder empty;
    test::ScopedEnvironment cache("XDG_CACHE_HOME", (empty / "cache").string());
    return listing(folder);
}

std::vector<fs::path> cacheFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(index_cache::folder(), error)) {
        const auto kind = entry.path().extension();
        if (kind == ".idx" || kind == ".dir") files.push_back(entry.path());
    }
    return files;
}

class IcsFolderCacheTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    test::ScopedEnvironment cacheHome{"XDG_CACHE_HOME", (root / "cache").string()};
    fs::path folder = root / "calendar";
    void SetUp() override { writeFolder(folder); }
};

TEST_F(IcsFolderCacheTest, AWarmFolderListsExactlyWhatAColdOneLists) {
    const std::vector<std::string> cold = listing(folder);
    ASSERT_GT(cold.size(), 60u);
    EXPECT_THAT(cold, ::testing::Contains(HasSubstr("Moved")));
    EXPECT_THAT(cold, ::testing::Contains(HasSubstr("Marked")));
    EXPECT_THAT(cold, ::testing::Contains(HasSubstr("broken.ics")));
    EXPECT_THAT(cold, ::testing::Contains(HasSubstr("unplaced.ics:")));
    EXPECT_THAT(cold, ::testing::Contains(HasSubstr("Nowhere/Zone")));
    EXPECT_THAT(cold, ::testing::Contains(HasSubstr("Yearly")));
    // One cache file for the whole folder.
    ASSERT_EQ(cacheFiles().size(), 1u);
    const fs::path cached = cacheFiles().front();
    EXPECT_EQ(cached.extension(), ".dir");
    const std::string written = test::readFile(cached);
    const auto writtenAt = fs::last_write_time(cached);

    EXPECT_EQ(listing(folder), cold);
    // Taken as it was, not found wanting and written again.
    EXPECT_EQ(fs::last_write_time(cached), writtenAt);
    EXPECT_EQ(test::readFile(cached), written);
}

TEST_F(IcsFolderCacheTest, FilesTheCacheKnowsOutsideTheRangeAreLeftUnreadButKept) {
    listing(folder);  // the cache, written for the first half of 2026
    std::string error;
    const std::optional<FileIdentity> identity = identityAt(folder, error);
    ASSERT_TRUE(identity) << error;
    const std::size_t members = index_cache::readFolder(*identity)->members.size();
    ASSERT_GE(members, 16u);
    // Only the files with something to say (the broken one, the one the scan cannot place, the
    // one of an unknown zone) are read for a year none of the events reach...
    const TimePoint later = test::local(2027, 3, 1);
    const TimePoint laterEnd = test::local(2027, 4, 1);
    IcsCalendarStore warm({{folder, true, false}});
    const std::vector<std::string> outside = listing(warm, later, laterEnd);
    {
        TemporaryFolder empty;
        test::ScopedEnvironment cache("XDG_CACHE_HOME", (empty / "cache").string());
        IcsCalendarStore cold({{folder, true, false}});
        EXPECT_EQ(outside, listing(cold, later, laterEnd));
    }
    EXPECT_THAT(outside, ::testing::Contains(HasSubstr("broken.ics")));
    EXPECT_THAT(outside, ::testing::Contains(HasSubstr("unplaced.ics")));
    // ...and the same store lists them when asked for a range they reach.
    EXPECT_EQ(listing(warm), coldListing(folder));

    // A file changed meanwhile: the cache written again keeps the files left unread.
    test::writeFile(folder / "event-3.ics", folderFile(weekly("uid-3", "Renamed", 13)));
    fs::last_write_time(folder / "event-3.ics",
                        fs::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(listing(folder, later, laterEnd), outside);
    EXPECT_EQ(index_cache::readFolder(*identity)->members.size(), members);
    EXPECT_EQ(listing(folder), coldListing(folder));
}

TEST_F(IcsFolderCacheTest, FilesChangedAddedOrRemovedAreReadAloneAndTheCacheFollows) {
    IcsCalendarStore open({{folder, true, false}});
    listing(open);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a file changed",
         [&] {
             const auto before = fs::last_write_time(folder / "event-3.ics");
             test::writeFile(folder / "event-3.ics", folderFile(weekly("uid-3", "Renamed", 13)));
             fs::last_write_time(folder / "event-3.ics", before + std::chrono::seconds(2));
         }},
        {"a file added",
         [&] { test::writeFile(folder / "new.ics", folderFile(weekly("n", "New"))); }},
        {"a file removed", [&] { fs::remove(folder / "event-5.ics"); }},
        {"a file renamed over another",
         [&] {
             test::writeFile(folder / "other.tmp", folderFile(weekly("uid-7", "Replaced", 17)));
             fs::rename(folder / "other.tmp", folder / "event-7.ics");
         }},
        {"a file moved into the range",
         [&] {
             test::writeFile(folder / "later.ics", folderFile(weekly("later", "Later", 20)));
             fs::last_write_time(folder / "later.ics",
                                 fs::file_time_type::clock::now() + std::chrono::seconds(5));
         }},
        {"a file moved out of the range",
         [&] {
             test::writeFile(folder / "event-9.ics", folderFile(later("uid-9", "Event 9")));
             fs::last_write_time(folder / "event-9.ics",
                                 fs::file_time_type::clock::now() + std::chrono::seconds(5));
         }},
        {"a zone changed",
         [&] {
             test::writeFile(folder / "event-8.ics",
                             folderFile(weekly("uid-8", "Event 8", 18), "+0500"));
             fs::last_write_time(folder / "event-8.ics",
                                 fs::file_time_type::clock::now() + std::chrono::seconds(5));
         }},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = listing(folder);
        c.change();
        const std::vector<std::string> expected = coldListing(folder);
        ASSERT_NE(expected, before) << c.name;
        // A new store first, from the cache as the change found it.
        EXPECT_EQ(listing(folder), expected) << c.name;
        EXPECT_EQ(listing(open), expected) << c.name << ", the store that read the folder before";
        EXPECT_EQ(listing(folder), expected) << c.name << ", read again";
        EXPECT_EQ(cacheFiles().size(), 1u) << c.name;
    }
}

TEST_F(IcsFolderCacheTest, ADamagedOrForeignFolderCacheIsIgnoredAndWrittenAgain) {
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
    };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"cut short in its body", [](std::string s) { return s.substr(0, s.size() / 2); }},
        {"one byte of the body changed",
         [](std::string s) {
             s[s.size() / 2] ^= 0x10;
             return s;
         }},
        {"written by another version",
         [](std::string s) {
             s[8] = static_cast<char>(s[8] + 1);
             return s;
         }},
    };
    const std::vector<std::string> cold = listing(folder);
    ASSERT_EQ(cacheFiles().size(), 1u);
    const fs::path cached = cacheFiles().front();
    const std::string sound = test::readFile(cached);
    for (const Case& c : cases) {
        test::writeFile(cached, c.damage(sound));
        EXPECT_EQ(listing(folder), cold) << c.name;
        EXPECT_EQ(test::readFile(cached), sound) << c.name << ": written again";
    }
    // A sound cache file of another folder is not taken for this one.
    std::string error;
    const std::optional<FileIdentity> identity = identityAt(folder, error);
    ASSERT_TRUE(identity) << error;
    ASSERT_TRUE(index_cache::decodeFolder(sound, *identity));
    FileIdentity other = *identity;
    other.inode += 1;
    EXPECT_FALSE(index_cache::decodeFolder(sound, other));
}

TEST_F(IcsFolderCacheTest, FilesDefiningAZoneAlikeShareItAndOthersKeepTheirOwn) {
    // Same TZID, other rules: each file's events follow its own definition, cold and warm.
    fs::remove_all(folder);
    fs::create_directories(folder);
    test::writeFile(folder / "a.ics", folderFile(weekly("a", "Three"), "+0300"));
    test::writeFile(folder / "b.ics", folderFile(weekly("b", "Five"), "+0500"));
    test::writeFile(folder / "c.ics", folderFile(weekly("c", "Three again"), "+0300"));
    for (const char* run : {"cold", "warm"}) {
        IcsCalendarStore store({{folder, true, false}});
        const auto calendars = store.calendarsForEntityType();
        const auto events = store.eventsMatchingPredicate(
            {test::local(2026, 1, 10), test::local(2026, 1, 11), calendars, {}});
        ASSERT_EQ(events.size(), 3u) << run;
        for (const StoreEvent& e : events) {
            const TimePoint expected =
                test::at(e.title == "Five" ? "2026-01-10T05:00:00Z" : "2026-01-10T07:00:00Z");
            EXPECT_EQ(e.startDate, expected) << run << ": " << e.title;
        }
    }
}

TEST(IcsFolderFile, AFileChangedAfterItWasReadIsNotReadAsItWas) {
    TemporaryFolder root;
    test::ScopedEnvironment cacheHome("XDG_CACHE_HOME", (root / "cache").string());
    const fs::path file = root / "event.ics";
    test::writeFile(file, folderFile(weekly("a", "Kept")));
    const auto read = IcsCalendarFile::readFolderFile(file);
    ASSERT_TRUE(read->readable());
    // Its text is not kept: the event is read from the file when a range needs it, and the file
    // is no longer what was read.
    test::writeFile(file, folderFile(weekly("a", "Changed")) + "\r\n");
    std::vector<std::string> titles;
    std::vector<SourceProblem> problems;
    read->expandOccurrences(
        test::local(2026, 1, 1), test::local(2026, 7, 1),
        [&](StoreEvent&& e) { titles.push_back(e.title); }, problems);
    EXPECT_THAT(titles, ::testing::IsEmpty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0].message, HasSubstr("changed while it was being read"));
}

}  // namespace
}  // namespace dorvane::ics
