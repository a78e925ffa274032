// Small files read beside the data (settings, a folder's display name) may be anything a
// person or a hostile program put there: only regular files of a bounded size are read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/SmallFile.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using Outcome = SmallFile::Outcome;

TEST(SmallFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "name", "Work\n");
    test::writeFile(folder / "exact", std::string(64, 'x'));
    test::writeFile(folder / "large", std::string(65, 'x'));
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "zero");
    fs::create_symlink(folder / "name", folder / "link-to-name");
    fs::create_directory(folder / "folder");

    const struct {
        const char* name;
        Outcome outcome;
        const char* text;     // for Read
        const char* problem;  // a part of the problem, for the others
    } cases[] = {
        {"name", Outcome::Read, "Work\n", ""},
        {"link-to-name", Outcome::Read, "Work\n", ""},
        {"exact", Outcome::Read, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         ""},
        {"large", Outcome::TooLarge, "", "65 bytes"},
        {"fifo", Outcome::NotRegular, "", "FIFO"},
        {"zero", Outcome::NotRegular, "", "character device"},
        {"folder", Outcome::NotRegular, "", "folder"},
        {"missing", Outcome::Missing, "", ""},
    };
    test::FifoRescue rescue(folder / "fifo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SmallFile read = readSmallFile(folder / c.name, 64);
        EXPECT_EQ(read.outcome, c.outcome);
        if (c.outcome == Outcome::Read) {
            EXPECT_EQ(read.text, c.text);
        } else {
            EXPECT_TRUE(read.text.empty());
            EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
        }
    }
    EXPECT_FALSE(rescue.fired()) << "the FIFO was opened and blocked";
}

}  // namespace
}  // namespace dorvane
