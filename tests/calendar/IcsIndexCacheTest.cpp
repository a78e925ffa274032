#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsIndexCache.h"
#include "support/TestSupport.h"

namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

// A calendar large enough to be cached, with what the scan must keep: a zone of its own, a name,
// weekly series (some counted, some with BY parts), an override, an event the scan cannot place
// and a problem. `firstMonth` moves every series (same text length for 1 to 9).
std::string bigCalendar(int firstMonth = 1, int extraEvents = 0) {
    std::string body =
        "BEGIN:VTIMEZONE\r\nTZID:Fixed/Three\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const std::string month = "2026" + std::string(1, '0') + std::to_string(firstMonth);
    // Most events lie years before the range, so that reading the range stays quick.
    const std::string pastMonth = "2000" + std::string(1, '0') + std::to_string(firstMonth);
    for (int i = 0; i < 1800 + extraEvents; ++i) {
        const std::string day = std::to_string(10 + i % 18);
        const std::string hour = std::to_string(10 + i % 10);
        const char* rule = i % 3 == 0   ? "RRULE:FREQ=WEEKLY;COUNT=20\r\n"
                           : i % 3 == 1 ? "RRULE:FREQ=WEEKLY;BYDAY=MO,TH;COUNT=30\r\n"
                                        : "";
        body += test::eventText("series-" + std::to_string(i),
                                "DTSTART;TZID=Fixed/Three:" + (i < 150 ? month : pastMonth) + day +
                                    "T" + hour + "0000\r\nDURATION:PT1H\r\n" + rule,
                                "Event " + std::to_string(i));
    }
    body += test::eventText("series-0",
                            "RECURRENCE-ID;TZID=Fixed/Three:" + month +
                                "10T100000\r\n"
                                "DTSTART;TZID=Fixed/Three:" +
                                month + "11T150000\r\nDURATION:PT2H\r\n",
                            "Moved");
    body += test::eventText("unplaced", "DTSTART:20260301T080000Z\r\nA LINE WITHOUT A COLON\r\n");
    return test::calendarText(body, "Cached");
}

// Everything `calendar` gives: its name, its occurrences from January to the end of June 2026
// and its problems.
std::vector<std::string> listingOf(const IcsCalendarFile& calendar) {
    std::vector<std::string> lines{calendar.calendarName().value_or("(no name)")};
    std::vector<SourceProblem> problems;
    calendar.expandOccurrences(
        test::local(2026, 1, 1), test::local(2026, 7, 1),
        [&](StoreEvent&& e) {
            lines.push_back(e.title + " " + std::to_string(e.startDate.time_since_epoch().count()) +
                            " " + std::to_string(e.endDate.time_since_epoch().count()));
        },
        problems);
    for (const SourceProblem& p : calendar.problems()) lines.push_back(p.describe());
    for (const SourceProblem& p : problems) lines.push_back(p.describe());
    return lines;
}

// Everything reading `file` gives.
std::vector<std::string> listing(const fs::path& file) {
    return listingOf(*IcsCalendarFile::read(file));
}

// The listing of `file` read with no cache at all.
std::vector<std::string> coldListing(const fs::path& file) {
    TemporaryFolder empty;
    test::ScopedEnvironment cache("XDG_CACHE_HOME", (empty / "cache").string());
    return listing(file);
}

std::vector<fs::path> cacheFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(index_cache::folder(), error)) {
        if (entry.path().extension() == ".idx") files.push_back(entry.path());
    }
    return files;
}

class IcsIndexCacheTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    test::ScopedEnvironment cacheHome{"XDG_CACHE_HOME", (folder / "cache").string()};
    fs::path file = folder / "big.ics";
};

TEST_F(IcsIndexCacheTest, AWarmRunListsExactlyWhatAColdRunLists) {
    for (const std::string byteOrderMark : {"", "\xEF\xBB\xBF"}) {
        test::writeFile(file, byteOrderMark + bigCalendar());
        ASSERT_GE(fs::file_size(file), index_cache::kMinCachedSize);
        const std::vector<std::string> cold = listing(file);
        ASSERT_GT(cold.size(), 1000u);
        ASSERT_EQ(cacheFiles().size(), 1u);
        const fs::path cached = cacheFiles().front();
        const std::string written = test::readFile(cached);
        const auto writtenAt = fs::last_write_time(cached);

        EXPECT_EQ(listing(file), cold) << byteOrderMark.size();
        // The cache file was taken as it was, not found wanting and written again.
        EXPECT_EQ(fs::last_write_time(cached), writtenAt);
        EXPECT_EQ(test::readFile(cached), written);
    }
}

TEST_F(IcsIndexCacheTest, AFileReadInPartsGivesWhatWasOpenedOrSaysItChanged) {
    test::writeFile(file, bigCalendar());
    const std::vector<std::string> cold = listing(file);
    const auto warm = IcsCalendarFile::read(file);

    // Another file renamed over it: the file opened is still what is read.
    test::writeFile(folder / "new.ics", bigCalendar(3));
    fs::rename(folder / "new.ics", file);
    EXPECT_EQ(listingOf(*warm), cold);

    // Changed in place: what was not read yet is left out, and a problem says so.
    const std::vector<std::string> replaced = listing(file);
    const auto warmAgain = IcsCalendarFile::read(file);
    {
        std::fstream inPlace(file, std::ios::in | std::ios::out | std::ios::binary);
        inPlace.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
        inPlace << "BROKEN";
    }
    const std::vector<std::string> changed = listingOf(*warmAgain);
    ASSERT_FALSE(changed.empty());
    EXPECT_THAT(changed.back(), ::testing::HasSubstr("changed while it was being read"));
    EXPECT_LT(changed.size(), replaced.size() / 2);
}

TEST_F(IcsIndexCacheTest, AFileThatChangedIsScannedAgain) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"same size, later modification time",
         [](const fs::path& f) {
             const auto before = fs::last_write_time(f);
             test::writeFile(f, bigCalendar(3));
             fs::last_write_time(f, before + std::chrono::seconds(1));
         }},
        {"other size, same modification time",
         [](const fs::path& f) {
             const auto before = fs::last_write_time(f);
             test::writeFile(f, bigCalendar(1, 5));
             fs::last_write_time(f, before);
         }},
        {"same size and modification time, rewritten in place",
         [](const fs::path& f) {
             const auto before = fs::last_write_time(f);
             test::writeFile(f, bigCalendar(2));
             fs::last_write_time(f, before);
         }},
        {"same size and time to the second, later nanoseconds",
         [](const fs::path& f) {
             const auto before = fs::last_write_time(f);
             test::writeFile(f, bigCalendar(2));
             fs::last_write_time(f, before + std::chrono::nanoseconds(1));
         }},
    };
    for (const Case& c : cases) {
        test::writeFile(file, bigCalendar());
        const std::vector<std::string> before = listing(file);
        c.change(file);
        ASSERT_EQ(fs::file_size(file) == bigCalendar().size(), c.name[0] == 's');
        const std::vector<std::string> expected = coldListing(file);
        ASSERT_NE(expected, before) << c.name;
        EXPECT_EQ(listing(file), expected) << c.name;
        EXPECT_EQ(listing(file), expected) << c.name << ", read again";
    }
}

TEST_F(IcsIndexCacheTest, ACacheFileThatIsDamagedOrForeignIsRebuilt) {
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
    };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"cut short in its header", [](std::string s) { return s.substr(0, 20); }},
        {"cut short in its body", [](std::string s) { return s.substr(0, s.size() / 2); }},
        {"one byte of the body changed",
         [](std::string s) {
             s[s.size() / 3] ^= 0x10;
             return s;
         }},
        {"written by another version",
         [](std::string s) {
             s[8] = static_cast<char>(s[8] + 1);
             return s;
         }},
        {"longer than its header says", [](std::string s) { return s + "more"; }},
        {"not a cache file", [](std::string) { return std::string("BEGIN:VCALENDAR\r\n"); }},
    };
    test::writeFile(file, bigCalendar());
    const std::vector<std::string> cold = listing(file);
    ASSERT_EQ(cacheFiles().size(), 1u);
    const fs::path cached = cacheFiles().front();
    const std::string sound = test::readFile(cached);
    for (const Case& c : cases) {
        test::writeFile(cached, c.damage(sound));
        EXPECT_EQ(listing(file), cold) << c.name;
        EXPECT_EQ(test::readFile(cached), sound) << c.name << ": not written again";
    }
}

TEST_F(IcsIndexCacheTest, ACacheFolderThatCannotBeWrittenStillLists) {
    test::writeFile(file, bigCalendar());
    const std::vector<std::string> expected = listing(file);
    test::writeFile(folder / "not-a-folder", "x");
    test::ScopedEnvironment blocked("XDG_CACHE_HOME", (folder / "not-a-folder").string());
    EXPECT_EQ(listing(file), expected);
    EXPECT_EQ(listing(file), expected);
}

TEST_F(IcsIndexCacheTest, CacheFilesUnusedForLongAreRemovedWhenAnotherIsWritten) {
    const fs::path old = index_cache::folder() / "1-2.idx";
    const fs::path recent = index_cache::folder() / "1-3.idx";
    test::writeFile(old, "old");
    test::writeFile(recent, "recent");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(old, now - std::chrono::hours(24 * (index_cache::kUnusedDays + 1)));
    fs::last_write_time(recent, now - std::chrono::hours(24 * (index_cache::kUnusedDays - 1)));

    test::writeFile(file, bigCalendar());
    listing(file);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_EQ(cacheFiles().size(), 2u);
}

// A digest of the cache file kept for a fixed calendar, beside the format version it was kept
// under. A change of the scan or of the encoding that keeps the version would let a new program
// trust the caches an older one wrote: such a change must raise kVersion in IcsIndexCache.cpp,
// and then the new version and digest go here.
TEST_F(IcsIndexCacheTest, TheEncodingOfAFixedCalendarChangesOnlyWithTheVersion) {
    constexpr std::uint32_t kKnownVersion = 8;
    constexpr std::uint64_t kKnownDigest = 5449893902814543668u;
    // The fixture calendar, with a calendar wrapped in it and its end cut off.
    std::string text = bigCalendar();
    text.insert(text.find("BEGIN:VEVENT"),
                "BEGIN:VCALENDAR\r\n" + test::eventText("wrapped", "DTSTART:20260302T080000Z\r\n") +
                    "END:VCALENDAR\r\n");
    text.resize(text.rfind("END:VCALENDAR"));
    test::writeFile(file, text);
    ASSERT_TRUE(IcsCalendarFile::read(file)->readable());
    const std::vector<fs::path> written = cacheFiles();
    ASSERT_EQ(written.size(), 1u);
    std::ifstream in(written[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<FileIdentity> identity;
    {
        std::string error;
        std::optional<FileSlices> slices = FileSlices::open(file, error);
        ASSERT_TRUE(slices) << error;
        identity = slices->identity();
    }
    const std::optional<IcsScanRecord> record = index_cache::decode(bytes, *identity, text.size());
    ASSERT_TRUE(record);
    // The same record under a fixed identity, so that the digest depends on nothing else.
    const std::string encoded =
        index_cache::encode(FileIdentity{1, 2, 3, 4, 5}, text.size(), *record);
    std::uint32_t version = 0;
    for (int i = 3; i >= 0; --i)
        version =
            version << 8 | static_cast<unsigned char>(encoded[8 + static_cast<std::size_t>(i)]);
    std::uint64_t digest = 14695981039346656037u;  // FNV-1a
    for (const char c : encoded) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
    if (version == kKnownVersion) {
        EXPECT_EQ(digest, kKnownDigest)
            << "the index cache's encoding changed under the same version: raise kVersion in "
               "IcsIndexCache.cpp, then put the new version and this digest here";
    } else {
        ADD_FAILURE() << "the index cache's version is now " << version
                      << ": put it and the digest " << digest << " here";
    }
}

// A cache file with a sound checksum whose parts do not fit the file: each part is checked where
// it is read, the cache file is dropped and the file read whole lists what it lists without a
// cache (and a sound cache file takes the place of the wrong one).
TEST_F(IcsIndexCacheTest, PartsPlacedWronglyAreFoundWhereReadAndTheFileIsReadWhole) {
    test::writeFile(file, bigCalendar());
    const std::vector<std::string> cold = listing(file);
    std::string error;
    const FileIdentity identity = FileSlices::open(file, error)->identity();
    const std::size_t textSize = fs::file_size(file);
    const std::string sound = test::readFile(index_cache::fileFor(identity));
    struct Case {
        const char* name;
        std::function<void(IcsScanRecord&)> damage;
    };
    // Event 5 lies in the range listed; the unplaced event and the zone are read at once.
    const Case cases[] = {
        {"every event spans the whole file",
         [&](IcsScanRecord& r) {
             for (auto& e : r.events) e = {0, static_cast<std::uint32_t>(textSize), e.line, 0, -1};
         }},
        {"an event shifted by a byte",
         [](IcsScanRecord& r) { ++r.events[5].begin, ++r.events[5].end; }},
        {"an event starting in the middle of a line",
         [](IcsScanRecord& r) { r.events[5].begin += 8; }},
        {"an event cut short", [](IcsScanRecord& r) { r.events[5].end -= 12; }},
        {"an event holding the next one too",
         [](IcsScanRecord& r) {
             r.events[5].end = r.events[6].end;
             r.events.erase(r.events.begin() + 6);
         }},
        {"the unplaced event moved onto another",
         [](IcsScanRecord& r) { r.events[r.unplaced.front()] = r.events[r.unplaced.front() - 1]; }},
        {"the zone placed on an event",
         [](IcsScanRecord& r) {
             r.zones.front().begin = r.events[3].begin, r.zones.front().end = r.events[3].end;
         }},
    };
    for (const Case& c : cases) {
        IcsScanRecord damaged = *index_cache::decode(sound, identity, textSize);
        c.damage(damaged);
        test::writeFile(index_cache::fileFor(identity),
                        index_cache::encode(identity, textSize, damaged));
        EXPECT_EQ(listing(file), cold) << c.name;
        EXPECT_EQ(test::readFile(index_cache::fileFor(identity)), sound) << c.name;
    }
}

// Pruning removes only files whose names the cache writes, from a folder it made, never through
// a link, and not again within a day of the last time.
TEST_F(IcsIndexCacheTest, PruningTouchesOnlyTheCachesOwnFilesInItsOwnFolder) {
    const auto longAgo =
        fs::file_time_type::clock::now() - std::chrono::hours(24 * (index_cache::kUnusedDays + 1));
    auto oldFile = [&](const fs::path& path) {
        test::writeFile(path, "x");
        fs::last_write_time(path, longAgo);
        return path;
    };
    const fs::path cacheFolder = index_cache::folder();
    int version = 1;
    auto writeTheCache = [&] {
        test::writeFile(file, bigCalendar(version++));
        listing(file);
    };

    // The cache folder is a link to a folder of documents: nothing there is removed or written.
    TemporaryFolder documents;
    const fs::path letter = oldFile(documents / "letter.txt");
    const fs::path lookalike = oldFile(documents / "1-2.idx");
    fs::create_directories(cacheFolder.parent_path());
    fs::create_directory_symlink(documents.path(), cacheFolder);
    writeTheCache();
    EXPECT_TRUE(fs::exists(letter));
    EXPECT_TRUE(fs::exists(lookalike));
    EXPECT_EQ(std::distance(fs::directory_iterator(documents.path()), {}), 2);
    fs::remove(cacheFolder);

    // A folder the cache did not make, holding a file of someone else: left alone.
    fs::create_directories(cacheFolder);
    const fs::path notes = oldFile(cacheFolder / "notes.txt");
    const fs::path stale = oldFile(cacheFolder / "1-2.idx");
    writeTheCache();
    EXPECT_TRUE(fs::exists(notes));
    EXPECT_TRUE(fs::exists(stale));
    fs::remove_all(cacheFolder);

    // Its own folder: stale cache files go, a file of someone else stays...
    writeTheCache();
    oldFile(cacheFolder / "1-2.idx");
    oldFile(cacheFolder / "notes.txt");
    fs::last_write_time(cacheFolder / ".pruned", longAgo);
    writeTheCache();
    EXPECT_FALSE(fs::exists(cacheFolder / "1-2.idx"));
    EXPECT_TRUE(fs::exists(cacheFolder / "notes.txt"));
    // ...and within a day of that, the folder is not gone through again.
    oldFile(cacheFolder / "1-3.idx");
    writeTheCache();
    EXPECT_TRUE(fs::exists(cacheFolder / "1-3.idx"));
}

}  // namespace
}  // namespace dorvane::ics
