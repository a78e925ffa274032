// Settings files a person (or a broken tool) may have written: numbers out of range, nesting
// far past any setting, texts that are not UTF-8. The store must read them without undefined
// behaviour, keep the file usable, and never stop on a write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

class SettingsHostileFileTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    fs::path file = folder / "settings.json";
    std::vector<std::string> problems;
    std::unique_ptr<SettingsStore> open(SettingsStore::Mode mode = SettingsStore::Mode::ReadWrite) {
        return std::make_unique<SettingsStore>(
            file, mode, [this](const std::string& message) { problems.push_back(message); });
    }
};

TEST_F(SettingsHostileFileTest, NumbersOutOfRangeReadAsAbsent) {
    fs::copy_file(test::fixturePath("fuzz-regressions/settings/out-of-range-numbers.json"), file);
    auto store = open();
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"huge", std::nullopt},           {"hugeNegative", std::nullopt},
        {"pastInt64", std::nullopt},      {"justPastInt64", std::nullopt},
        {"int64Max", INT64_MAX},          {"int64Min", INT64_MIN},
        {"floatPastInt64", std::nullopt}, {"floatInRange", -9200000000000000000},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        const auto value = store->objectForKey(key);
        if (expected) {
            EXPECT_EQ(value, SettingValue{*expected});
            EXPECT_EQ(store->integerForKey(key), *expected);
        } else {
            EXPECT_EQ(value, std::nullopt);
            EXPECT_EQ(store->integerForKey(key), 0);
        }
    }
    EXPECT_EQ(store->integerArrayForKey("listWithHuge"), IntegerList{});

    // With the registered defaults, an unreadable size falls back to the default.
    registerDefaults(*store);
    EXPECT_EQ(store->integerForKey(keys::dateFontSize),
              std::get<std::int64_t>(registeredDefaults({}).at(keys::dateFontSize)));
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(SettingsHostileFileTest, ANumberPastADoubleMakesTheFileUnusableNotAStop) {
    const fs::path fixture = test::fixturePath("fuzz-regressions/settings/number-past-double.json");
    for (const auto mode : {SettingsStore::Mode::ReadOnly, SettingsStore::Mode::ReadWrite}) {
        const bool readOnly = mode == SettingsStore::Mode::ReadOnly;
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        problems.clear();
        fs::copy_file(fixture, file, fs::copy_options::overwrite_existing);
        auto store = open(mode);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("not valid JSON"), std::string::npos) << problems[0];
        EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 0);
        EXPECT_EQ(fs::exists(file), readOnly) << "moved aside only when writing";
    }
}

TEST_F(SettingsHostileFileTest, NestingFarPastAnySettingMakesTheFileUnusable) {
    // Written back with indentation, 2000 levels would make every later write megabytes long.
    for (const int depth : {63, 2000}) {
        SCOPED_TRACE(depth);
        problems.clear();
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
        const std::string value = std::string(depth, '[') + std::string(depth, ']');
        test::writeFile(file, R"({"EndDateInterval": 5, "deep": )" + value + "}");
        auto store = open();
        if (depth < 64) {
            EXPECT_EQ(problems, std::vector<std::string>{});
            EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 5);
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("levels deep"), std::string::npos) << problems[0];
            EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 0);
            EXPECT_FALSE(fs::exists(file)) << "moved aside";
            store->setInteger(6, keys::goCount);
            EXPECT_LT(fs::file_size(file), 100u);
        }
    }
}

TEST_F(SettingsHostileFileTest, ATextThatIsNotUtf8NeitherStopsAWriteNorSpoilsTheFile) {
    // A calendar's identifier is its path, and a Linux path may hold any bytes. JSON cannot hold
    // them: the file gets U+FFFD in their place.
    const TextList identifiers{"/home/a/\xff\xfe.ics", "/home/a/work.ics"};
    {
        auto store = open();
        store->setInteger(4, keys::EndDateInterval);
        store->setObject(identifiers, keys::CurrentCalendars);
        EXPECT_EQ(store->stringArrayForKey(keys::CurrentCalendars), identifiers)
            << "kept as given for this run";
    }
    auto reopened = open();
    EXPECT_EQ(reopened->integerForKey(keys::EndDateInterval), 4);
    EXPECT_EQ(reopened->stringArrayForKey(keys::CurrentCalendars),
              (TextList{"/home/a/\xEF\xBF\xBD\xEF\xBF\xBD.ics", "/home/a/work.ics"}));
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// The entries of the folder whose names start with `prefix`.
std::vector<fs::path> entriesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(SettingsHostileFileTest, OnlyARegularFileOfASettingsFilesSizeIsRead) {
    // A FIFO would block the start, /dev/zero would fill memory, and tens of megabytes of JSON
    // would be parsed and written back at every change.
    const std::string padding(2 * 1024 * 1024, 'x');
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* problem;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "character device"},
        {"2 MB of JSON",
         [&padding](const fs::path& p) {
             test::writeFile(p, R"({"EndDateInterval": 5, "pad": ")" + padding + "\"}");
         },
         "2097185 bytes"},
    };
    for (const auto mode : {SettingsStore::Mode::ReadOnly, SettingsStore::Mode::ReadWrite}) {
        const bool readOnly = mode == SettingsStore::Mode::ReadOnly;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read-only" : ", read-write"));
            problems.clear();
            fs::remove_all(folder.path());
            fs::create_directories(folder.path());
            c.make(file);
            test::FifoRescue rescue(file);
            auto store = open(mode);
            EXPECT_FALSE(rescue.fired()) << "opening the store blocked";
            EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 0);
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(file.string()), std::string::npos) << problems[0];
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
            const auto aside = entriesStartingWith(folder.path(), "settings.json.broken-");
            if (readOnly) {
                EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
                EXPECT_TRUE(aside.empty());
                continue;
            }
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_NE(problems[0].find(aside[0].string()), std::string::npos) << problems[0];
            store->setInteger(6, keys::EndDateInterval);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
            EXPECT_EQ(open()->integerForKey(keys::EndDateInterval), 6);
        }
    }
}

TEST_F(SettingsHostileFileTest, BrokenFilesMovedAsideInTheSameSecondKeepTheirOwnNames) {
    clock::pinNow(test::at("2026-12-17T09:30:00"));
    const std::string contents[] = {"{\"first\": ", "{\"second\": ", "[\"third\"]"};
    for (const std::string& content : contents) {
        test::writeFile(file, content);
        open();
    }
    clock::pinNow(std::nullopt);
    const auto aside = entriesStartingWith(folder.path(), "settings.json.broken-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> kept;
    for (const fs::path& path : aside) kept.push_back(test::readFile(path));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"[\"third\"]", "{\"first\": ", "{\"second\": "}));
    ASSERT_EQ(problems.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(problems[i].find(aside[i].filename().string()), std::string::npos) << problems[i];
    }
}

TEST_F(SettingsHostileFileTest, TemporaryFilesOfDeadWritersAreRemovedAtStart) {
    // A writer killed between creating its temporary file and renaming it leaves the file.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const auto temporary = [this](const std::string& suffix) {
        return fs::path(file).concat(".tmp-" + suffix);
    };
    // A temporary file is named by its writer's process and the writer's number in it; earlier
    // versions named it by the process alone.
    const fs::path stale = temporary(std::to_string(dead) + "-3");
    const fs::path staleOfEarlierVersion = temporary(std::to_string(dead));
    const fs::path live = temporary(std::to_string(::getpid()) + "-0");
    const fs::path notOurs = temporary("backup");
    const fs::path otherFile = folder / ("other.json.tmp-" + std::to_string(dead) + "-0");
    for (const fs::path& path : {stale, staleOfEarlierVersion, live, notOurs, otherFile}) {
        test::writeFile(path, "{");
    }

    open(SettingsStore::Mode::ReadOnly);
    EXPECT_TRUE(fs::exists(stale)) << "the command line writes nothing";
    open(SettingsStore::Mode::ReadWrite);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleOfEarlierVersion));
    EXPECT_TRUE(fs::exists(live)) << "a running process may still rename it";
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::exists(otherFile));
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(SettingsHostileFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    // Mode 000 on a file of another user: the run keeps its settings in memory and says so. As
    // root every file is readable, so the check runs in a child that gives up root first.
    const std::string content = R"({"EndDateInterval": 5})";
    test::writeFile(file, content);
    fs::permissions(file, fs::perms::none);
    fs::permissions(folder.path(), fs::perms::all);
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::fprintf(stderr, "cannot give up root\n");
                std::_Exit(2);
            }
            auto store = open();
            store->setInteger(7, keys::EndDateInterval);
            store->setInteger(8, keys::goCount);
            const bool said = problems.size() == 1 &&
                              problems[0].find(file.string()) != std::string::npos &&
                              problems[0].find("memory") != std::string::npos;
            const bool kept = store->integerForKey(keys::EndDateInterval) == 7 &&
                              store->integerForKey(keys::goCount) == 8;
            for (const auto& message : problems) std::fprintf(stderr, "%s\n", message.c_str());
            std::_Exit(said && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "memory");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::readFile(file), content);
    EXPECT_EQ(entriesStartingWith(folder.path(), "settings.json.broken-").size(), 0u);
    EXPECT_EQ(entriesStartingWith(folder.path(), "settings.json.tmp-").size(), 0u);
}

}  // namespace
}  // namespace dorvane
