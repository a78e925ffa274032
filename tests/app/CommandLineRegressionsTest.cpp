// Argument lists that once made the command line misbehave (tests/data/fuzz-regressions/cli/),
// each run as the fuzzer ran it: NUL-separated arguments, in a folder holding copies of the
// list fixtures, so relative paths in them name those copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Runs with the working folder set to `folder` and puts the old one back afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) : m_old(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

std::vector<std::string> splitAtNul(const std::string& bytes) {
    std::vector<std::string> args(1);
    for (char c : bytes) {
        if (c == '\0')
            args.emplace_back();
        else
            args.back() += c;
    }
    return args;
}

TEST(CommandLineRegressions, EachCaseEndsWithItsExpectedStatus) {
    // The status each case must end with; every file of the folder has a row here.
    const std::map<std::string, int> expected = {
        // Four thousand years of a daily event: --to is held to 1200 months, like --months.
        {"to-far-beyond-1200-months", cli::kUsageError},
    };
    test::PinnedLocaleAndZone pinned{"en_GB.UTF-8", "Europe/Berlin"};
    test::TemporaryFolder folder;
    for (const char* name : {"home.ics", "work.ics", "broken.ics", "settings.json"}) {
        fs::copy_file(test::fixturePath("list") / name, folder / name);
    }
    // Cases without --settings read the copy, never the settings of whoever runs the tests.
    test::ScopedEnvironment settingsFile("DORVANE_SETTINGS", (folder / "settings.json").string());
    WorkingFolder inFolder(folder.path());

    std::size_t run = 0;
    for (const auto& entry : fs::directory_iterator(test::fixturePath("fuzz-regressions/cli"))) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto found = expected.find(name);
        ASSERT_NE(found, expected.end()) << "a case without an expected status";
        std::ostringstream out, err;
        EXPECT_EQ(cli::runCommand(splitAtNul(test::readFile(entry.path())), out, err),
                  found->second)
            << err.str();
        ++run;
    }
    EXPECT_EQ(run, expected.size());
}

TEST(CommandLineRegressions, TheLongestRangeIsTwelveHundredMonths) {
    test::PinnedLocaleAndZone pinned{"en_GB.UTF-8", "Europe/Berlin"};
    const std::string home = test::fixturePath("list/home.ics").string();
    const std::string settings = test::fixturePath("list/settings.json").string();
    const std::pair<const char*, int> cases[] = {
        {"2125-12-31", cli::kSuccess},     // the day before 1200 months from 2026-01-01
        {"2126-01-01", cli::kUsageError},  // one day more
    };
    for (const auto& [to, status] : cases) {
        SCOPED_TRACE(to);
        std::ostringstream out, err;
        EXPECT_EQ(cli::runCommand({"list", "--settings", settings, "--source", home, "--from",
                                   "2026-01-01", "--to", to},
                                  out, err),
                  status)
            << err.str();
    }
}

}  // namespace
}  // namespace dorvane
