#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane::cli {
namespace {

namespace fs = std::filesystem;
using test::fixturePath;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct CommandRun {
    int status;
    std::string out, err;
};

class CalendarsCommand : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string settingsFile = (folder / "settings.json").string();

    // The calendar files alone: the desktop's store has tests of its own.
    CommandRun run(std::vector<std::string> args) {
        args.insert(args.begin(), {"calendars", "--no-desktop-store"});
        std::ostringstream out, err;
        const int status = runCommand(args, out, err).value_or(-1);
        return {status, out.str(), err.str()};
    }
};

TEST_F(CalendarsCommand, PrintsTitleIdentifierAndKindForEachCalendar) {
    const fs::path examples = fs::canonical(test::sourceDir() / "examples/calendars");
    const CommandRun result = run({"--source", examples.string(), "--settings", settingsFile});
    EXPECT_EQ(result.status, kSuccess);
    EXPECT_EQ(result.out, "Personal\t" + (examples / "personal").string() + "\tfolder\nWork\t" +
                              (examples / "work").string() + "\tfolder\n");
    EXPECT_THAT(result.err, IsEmpty());
    EXPECT_FALSE(fs::exists(settingsFile));  // read-only: nothing written
}

// A calendar's name written to retitle or clear the terminal, with a tab and a line break.
TEST_F(CalendarsCommand, TitlesReachTheTerminalWithoutControlCharacters) {
    const fs::path file = folder / "hostile.ics";
    test::writeFile(file, test::calendarText({}, "Team\\n\x1b]0;owned\x07\x1b[2J\tB\\nC"));
    const CommandRun result = run({"--source", file.string(), "--settings", settingsFile});
    EXPECT_EQ(result.status, kSuccess) << result.err;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find('\x07'), std::string::npos) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\t'), 2) << result.out;
}

TEST_F(CalendarsCommand, UsesTheSourcesOfTheSettingsFile) {
    {
        SettingsStore settings(settingsFile);
        settings.setObject(TextList{fixturePath("calendars/a.ics").string()},
                           keys::CalendarSources);
    }
    const CommandRun result = run({"--settings", settingsFile});
    EXPECT_EQ(result.status, kSuccess);
    EXPECT_EQ(result.out,
              "Calendar A\t" + fs::canonical(fixturePath("calendars/a.ics")).string() + "\tfile\n");
}

TEST_F(CalendarsCommand, UnreadableSourcesAreNamedAndTheRestIsPrinted) {
    const CommandRun result =
        run({"--source", fixturePath("calendars/broken.ics").string(), "--source",
             (folder / "missing.ics").string(), "--source", fixturePath("calendars/b.ics").string(),
             "--settings", settingsFile});
    EXPECT_EQ(result.status, kSourceFailed);
    // The file cut off is a calendar still, and says where it was cut.
    EXPECT_EQ(result.out, "broken\t" + fs::canonical(fixturePath("calendars/broken.ics")).string() +
                              "\tfile\nb\t" +
                              fs::canonical(fixturePath("calendars/b.ics")).string() + "\tfile\n");
    EXPECT_THAT(result.err, HasSubstr("broken.ics:8: "));
    EXPECT_THAT(result.err, HasSubstr((folder / "missing.ics").string() + ": cannot be read"));
}

TEST_F(CalendarsCommand, AFolderIsListedByItsNameWithoutReadingItsFiles) {
    const fs::path calendar = folder / "calendar";
    fs::create_directories(calendar);
    fs::copy_file(fixturePath("calendars/broken.ics"), calendar / "broken.ics");
    fs::copy_file(fixturePath("calendars/a.ics"), calendar / "a.ics");
    const CommandRun result = run({"--source", calendar.string(), "--settings", settingsFile});
    EXPECT_EQ(result.status, kSuccess);
    EXPECT_EQ(result.out, "calendar\t" + fs::canonical(calendar).string() + "\tfolder\n");
    EXPECT_THAT(result.err, IsEmpty());
}

TEST_F(CalendarsCommand, UsageErrorsGiveOneLineAndStatusTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--colour", "red"}, {"--source"}, {"--settings", settingsFile, "--settings"}}) {
        const CommandRun result = run(args);
        EXPECT_EQ(result.status, kUsageError) << args.front();
        EXPECT_THAT(result.out, IsEmpty());
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_THAT(run({"--colour"}).err, HasSubstr("--colour"));
    EXPECT_THAT(run({"--source"}).err, HasSubstr("--source needs a value"));
}

}  // namespace
}  // namespace dorvane::cli
