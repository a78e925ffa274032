#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::at;
using test::readFile;
using test::TemporaryFolder;
using test::writeFile;

struct Collected {
    std::vector<std::string> messages;
    SettingsStore::ProblemHandler handler() {
        return [this](const std::string& m) { messages.push_back(m); };
    }
};

class SettingsStoreTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    fs::path file = folder / "config" / "settings.json";
    Collected problems;
    std::unique_ptr<SettingsStore> open(SettingsStore::Mode mode = SettingsStore::Mode::ReadWrite) {
        auto store = std::make_unique<SettingsStore>(file, mode, problems.handler());
        registerDefaults(*store);
        return store;
    }
};

// docs/settings-defaults.json is the settings file of a person who has changed nothing, at the
// moment below: written out, the registered defaults must give exactly that file.
TEST_F(SettingsStoreTest, RegisteredDefaultsWriteTheDocumentedSettingsFile) {
    const TimePoint moment = at("2026-12-17T09:30:00");
    const auto defaults = registeredDefaults(moment);
    {
        SettingsStore store(file, SettingsStore::Mode::ReadWrite, problems.handler());
        store.registerDefaults(defaults);
        EXPECT_FALSE(fs::exists(file)) << "registering defaults must not write the file";
    }
    SettingsStore store(file, SettingsStore::Mode::ReadWrite, problems.handler());
    for (const auto& [key, value] : defaults) store.setObject(value, key);
    const auto golden =
        nlohmann::json::parse(readFile(test::sourceDir() / "docs" / "settings-defaults.json"));
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), golden);
    EXPECT_TRUE(problems.messages.empty());
}

TEST_F(SettingsStoreTest, WritesAreReadAtOnceAndAfterARestart) {
    const TimePoint moment = at("2027-01-31T10:15:00");
    {
        auto store = open();
        store->setInteger(7, keys::EndDateInterval);
        store->setObject(std::string("Nimbus Sans"), keys::dateFont);
        store->setObject(moment, keys::StartDate);
        store->setObject(IntegerList{3, 1, 2}, keys::weekdayMasterArray);
        store->setObject(TextList{"b", "a", "b"}, keys::CurrentCalendars);
        store->setObject(std::string("#1f6febcc"), keys::dateColor);
        EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 7);
        EXPECT_EQ(store->integerArrayForKey(keys::weekdayMasterArray), (IntegerList{3, 1, 2}));
    }
    auto store = open();
    EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 7);
    EXPECT_EQ(store->stringForKey(keys::dateFont), "Nimbus Sans");
    EXPECT_EQ(store->dateForKey(keys::StartDate), moment);
    EXPECT_EQ(store->integerArrayForKey(keys::weekdayMasterArray), (IntegerList{3, 1, 2}));
    EXPECT_EQ(store->stringArrayForKey(keys::CurrentCalendars), (TextList{"b", "a", "b"}));
    EXPECT_EQ(store->stringForKey(keys::dateColor), "#1f6febcc");
    EXPECT_EQ(store->integerForKey(keys::dateFontSize), 16) << "unwritten keys keep defaults";

    const std::string text = readFile(file);
    EXPECT_NE(text.find("\"StartDate\": \"2027-01-31T10:15:00.000Z\""), std::string::npos) << text;
    EXPECT_TRUE(problems.messages.empty());
}

TEST_F(SettingsStoreTest, IntegerReadsFollowTheirRules) {
    writeFile(file, R"({"a": 12, "b": "42", "c": " -7 ", "d": "12abc", "e": [1],
                        "f": 3.9, "g": "", "h": true})");
    auto store = open();
    const std::pair<const char*, std::int64_t> cases[] = {
        {"a", 12}, {"b", 42}, {"c", -7}, {"d", 0},      {"e", 0},
        {"f", 3},  {"g", 0},  {"h", 0},  {"absent", 0},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(store->integerForKey(key), expected) << key;
}

TEST_F(SettingsStoreTest, WronglyTypedValuesReadAsAbsentAndAreKept) {
    writeFile(file, R"({"EndDateInterval": [1, 2], "dateFont": 5, "StartDate": "yesterday",
                        "weekdayMasterArray": [1, "two"], "CurrentCalendars": "abc",
                        "CalendarSources": ["/a", "/b"], "unknown": {"x": 1}})");
    auto store = open();
    EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 3);
    EXPECT_EQ(store->stringForKey(keys::dateFont), "Helvetica");
    EXPECT_NE(store->dateForKey(keys::StartDate), std::nullopt) << "falls back to the default";
    EXPECT_EQ(store->integerArrayForKey(keys::weekdayMasterArray),
              (IntegerList{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(store->stringArrayForKey(keys::CurrentCalendars), TextList{});
    EXPECT_EQ(store->stringArrayForKey(keys::CalendarSources), (TextList{"/a", "/b"}));
    EXPECT_FALSE(store->objectForKey("unknown").has_value());

    // Writing one key keeps the values it could not read, for the person who edits the file.
    store->setInteger(5, keys::goCount);
    const std::string text = readFile(file);
    EXPECT_NE(text.find("\"yesterday\""), std::string::npos);
    EXPECT_NE(text.find("\"unknown\""), std::string::npos);
    EXPECT_TRUE(problems.messages.empty());
}

TEST_F(SettingsStoreTest, ABrokenFileIsMovedAsideWithAMessageNamingIt) {
    // A file cut in half by a crash of some other program, and other shapes that are not a
    // settings object.
    const std::string shapes[] = {R"({"EndDateInterval": 7, "dateFo)", "[1, 2, 3]", "\x01\x02"};
    for (const std::string& content : shapes) {
        problems.messages.clear();
        writeFile(file, content);
        auto store = open();
        EXPECT_EQ(store->integerForKey(keys::EndDateInterval), 3) << content;
        ASSERT_EQ(problems.messages.size(), 1u) << content;
        EXPECT_NE(problems.messages[0].find(file.string()), std::string::npos);
        EXPECT_FALSE(fs::exists(file));
        int asideCount = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.broken-")) {
                ++asideCount;
                EXPECT_NE(problems.messages[0].find(entry.path().string()), std::string::npos);
                EXPECT_EQ(readFile(entry.path()), content) << "the broken file is kept as it was";
                fs::remove(entry.path());
            }
        }
        EXPECT_EQ(asideCount, 1);
        store->setInteger(4, keys::EndDateInterval);
        EXPECT_EQ(open()->integerForKey(keys::EndDateInterval), 4);
    }
}

TEST_F(SettingsStoreTest, ReadOnlyModeNeverTouchesTheFile) {
    writeFile(file, "{not json");
    auto store = open(SettingsStore::Mode::ReadOnly);
    EXPECT_EQ(problems.messages.size(), 1u);
    store->setInteger(9, keys::goCount);
    EXPECT_EQ(store->integerForKey(keys::goCount), 9);
    EXPECT_EQ(readFile(file), "{not json");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
}

TEST_F(SettingsStoreTest, TwoStoresOnOneFileKeepEachOthersWrites) {
    auto first = open();
    auto second = open();
    first->setInteger(1, keys::goCount);
    second->setObject(std::string("Courier"), keys::detailsFont);
    first->setInteger(2, keys::dateStyle);
    auto third = open();
    EXPECT_EQ(third->integerForKey(keys::goCount), 1);
    EXPECT_EQ(third->stringForKey(keys::detailsFont), "Courier");
    EXPECT_EQ(third->integerForKey(keys::dateStyle), 2);
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedAndKeptForTheRun) {
    auto store = open();
    store->setInteger(1, keys::goCount);
    {
        // The disk refuses the write (even for root), as a full one would.
        test::FileSizeLimit full(16);
        store->setInteger(2, keys::goCount);
    }
    EXPECT_EQ(store->integerForKey(keys::goCount), 2);
    ASSERT_EQ(problems.messages.size(), 1u);
    EXPECT_NE(problems.messages[0].find("cannot write"), std::string::npos);
    EXPECT_EQ(open()->integerForKey(keys::goCount), 1) << "the file keeps the last good write";
}

TEST(SettingsStorePath, FollowsTheEnvironment) {
    test::ScopedEnvironment home("HOME", "/home/u");
    {
        test::ScopedEnvironment explicitFile("DORVANE_SETTINGS", "/x/s.json");
        test::ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(SettingsStore::defaultPath(), fs::path("/x/s.json"));
    }
    test::ScopedEnvironment noExplicitFile("DORVANE_SETTINGS", std::nullopt);
    {
        test::ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(SettingsStore::defaultPath(), fs::path("/cfg/dorvane/settings.json"));
    }
    // An empty or relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    for (const char* ignored : {"", "cfg", "./cfg"}) {
        test::ScopedEnvironment config("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(SettingsStore::defaultPath(), fs::path("/home/u/.config/dorvane/settings.json"))
            << "XDG_CONFIG_HOME=\"" << ignored << '"';
    }
}

}  // namespace
}  // namespace dorvane
