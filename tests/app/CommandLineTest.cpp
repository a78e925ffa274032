// The grammar shared by the commands and the window: what each argument list ends in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/ProgramIdentity.h"
#include "app/cli/CommandLine.h"
#include "support/TestSupport.h"

namespace dorvane::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
    std::optional<int> status;
    std::string out, err;
    WindowOptions window;
};

Outcome parse(const std::vector<std::string>& args) {
    Outcome outcome;
    std::ostringstream out, err;
    outcome.status = runCommand(args, out, err, &outcome.window);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

TEST(CommandLine, VersionIsAnsweredByEveryCommand) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"list", "--version"}, {"calendars", "--version"}}) {
        SCOPED_TRACE(args.front());
        const Outcome run = parse(args);
        EXPECT_EQ(run.status, kSuccess);
        EXPECT_EQ(run.out, "dorvane " + programVersion() + "\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_THAT(programVersion(), ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}

TEST(CommandLine, UsageErrorsAreOneLineNamingTheCommandAndTheArgument) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "dorvane: unknown option '--bogus' (see dorvane --help)\n"},
        {{"--source"}, "dorvane: option --source needs a value (see dorvane --help)\n"},
        {{"no-such-command"},
         "dorvane: 'no-such-command' is neither a command nor a calendar file or folder (see "
         "dorvane --help)\n"},
        {{"list", "calendars"},
         "dorvane list: unexpected argument 'calendars' (see dorvane list "
         "--help)\n"},
        {{"list", "--to", "2026-01-01", "--months", "2"},
         "dorvane list: --to and --months cannot be used together (see dorvane list --help)\n"},
        {{"list", "--months", "1201"},
         "dorvane list: bad month count '1201' (use a whole number from 0 to 1200) (see dorvane "
         "list --help)\n"},
        {{"calendars", "--format", "rtf"},
         "dorvane calendars: unknown option '--format' (see dorvane calendars --help)\n"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome run = parse(args);
        EXPECT_EQ(run.status, kUsageError);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, message);
    }
}

TEST(CommandLine, HelpIsGeneratedForTheCommandGiven) {
    const Outcome root = parse({"--help"});
    EXPECT_EQ(root.status, kSuccess);
    EXPECT_EQ(root.out, usage());
    for (const char* word : {"--source", "--settings", "--version", "PATH", "list", "calendars"}) {
        EXPECT_THAT(root.out, HasSubstr(word));
    }
    EXPECT_EQ(parse({"help"}).out, usage());

    const Outcome calendars = parse({"calendars", "-h"});
    EXPECT_EQ(calendars.status, kSuccess);
    EXPECT_THAT(calendars.out, HasSubstr("dorvane calendars"));
    EXPECT_THAT(calendars.out, HasSubstr("--source"));
    EXPECT_THAT(calendars.out, ::testing::Not(HasSubstr("--months")));
}

TEST(CommandLine, TheWindowGetsTheSourcesOptionsFirstThenThePathsGiven) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "a.ics", "");
    test::writeFile(folder / "b.ics", "");
    const Outcome run =
        parse({(folder / "a.ics").string(), "--settings", "s.json", "--source", "c",
               (folder / "b.ics").string(), "--screenshot", "w.png", "--source", "d"});
    EXPECT_EQ(run.status, std::nullopt) << run.err;
    EXPECT_EQ(run.window.common.sources,
              (std::vector<fs::path>{"c", "d", folder / "a.ics", folder / "b.ics"}));
    EXPECT_EQ(run.window.common.settingsFile, fs::path("s.json"));
    EXPECT_EQ(run.window.screenshotFile, fs::path("w.png"));
    EXPECT_EQ(run.window.opened, (std::vector<fs::path>{folder / "a.ics", folder / "b.ics"}));
    EXPECT_EQ(run.err, "");

    EXPECT_EQ(parse({}).status, std::nullopt);
    // A file that is not there is the window's to report, when named as a file is.
    for (const fs::path& missing : {folder / "gone", fs::path("gone.ics")}) {
        const Outcome gone = parse({missing.string()});
        EXPECT_EQ(gone.status, std::nullopt) << gone.err;
        EXPECT_EQ(gone.window.opened, std::vector<fs::path>{missing});
    }
}

TEST(CommandLine, OptionsBeforeTheCommandAreNotDropped) {
    // `dorvane --source FILE list` lists FILE, as `dorvane list --source FILE` does.
    test::PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};
    const std::string home = test::fixturePath("list/home.ics").string();
    const std::string settings = test::fixturePath("list/settings.json").string();
    const Outcome before = parse({"--source", home, "--settings", settings, "list", "--from",
                                  "2026-03-01", "--to", "2026-03-31"});
    const Outcome after = parse({"list", "--source", home, "--settings", settings, "--from",
                                 "2026-03-01", "--to", "2026-03-31"});
    EXPECT_EQ(before.status, kSuccess) << before.err;
    EXPECT_THAT(before.out, HasSubstr("Graduation"));
    EXPECT_EQ(before.out, after.out);
}

}  // namespace
}  // namespace dorvane::cli
