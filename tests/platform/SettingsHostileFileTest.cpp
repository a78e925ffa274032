// Settings files a person (or a broken tool) may have written: numbers out of range, nesting
// far past any setting, texts that are not UTF-8. The store must read them without undefined
// behaviour, keep the file usable, and never stop on a write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace dorvane
