#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, ReplacesTheFileWithItsModeAndLeavesNothingElse) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "data";
    test::writeFile(file, "old content, longer than the new");
    ASSERT_EQ(writeFileAtomically(file, "new", 0640), "");
    EXPECT_EQ(test::readFile(file), "new");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"data"});
}

// The disk takes the first 4 KiB, then refuses: a partial write, then an error. The write says
// why and leaves the old file as it was, with no temporary file beside it.
TEST(AtomicFile, AWriteTheDiskRefusesLeavesTheOldFileWhole) {
    test::TemporaryFolder folder;
    const fs::path file = folder / "data";
    const std::string old = "the old content";
    test::writeFile(file, old);
    std::string error;
    {
        test::FileSizeLimit full(4096);
        error = writeFileAtomically(file, std::string(256 * 1024, 'x'));
    }
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(file), old);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"data"});
}

// Written, but its place holds a folder: the rename fails, and the temporary file goes.
TEST(AtomicFile, ARenameThatFailsLeavesNoTemporary) {
    test::TemporaryFolder folder;
    const fs::path place = folder / "data";
    fs::create_directories(place / "inside");
    EXPECT_NE(writeFileAtomically(place, "new"), "");
    EXPECT_TRUE(fs::is_directory(place / "inside"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"data"});
}

}  // namespace
}  // namespace dorvane
