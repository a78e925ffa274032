// Settings written by real processes that are killed at arbitrary moments, or that write at the
// same time: every write that returned must be in a readable file afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

std::string keyOf(const std::string& prefix, int i) { return prefix + std::to_string(i); }

// Starts a process that writes prefix0..prefix<count-1> (value i) to `file`, one setInteger each,
// and writes i to `reportFd` after each write has returned. The process ends when done.
pid_t startWriter(const fs::path& file, const std::string& prefix, int count, int reportFd) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    {
        SettingsStore store(file, SettingsStore::Mode::ReadWrite,
                            [](const std::string&) { ::_exit(3); });
        for (int i = 0; i < count; ++i) {
            store.setInteger(i, keyOf(prefix, i));
            if (reportFd >= 0 && ::write(reportFd, &i, sizeof i) != sizeof i) ::_exit(4);
        }
    }
    ::_exit(0);
}

// Reads one report from `fd`; none at the end of the pipe.
std::optional<int> readReport(int fd) {
    int value = 0;
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return value;
}

// Opens `file` read-only, failing the test on any problem with it.
std::unique_ptr<SettingsStore> openChecked(const fs::path& file) {
    std::vector<std::string> problems;
    auto store = std::make_unique<SettingsStore>(
        file, SettingsStore::Mode::ReadOnly,
        [&problems](const std::string& message) { problems.push_back(message); });
    EXPECT_EQ(problems, std::vector<std::string>{});
    return store;
}

TEST(SettingsCrashSafety, EveryReturnedWriteSurvivesAKillAtAnyMoment) {
    constexpr int kRounds = 20;
    constexpr int kKeys = 200;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TemporaryFolder folder;
        const fs::path file = folder / "settings.json";
        // A value from an earlier run that every later write must keep.
        {
            SettingsStore earlier(file);
            earlier.setInteger(42, "earlier");
        }

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t writer = startWriter(file, "k", kKeys, pipeFds[1]);
        ASSERT_GT(writer, 0);
        ::close(pipeFds[1]);

        // Kill after a random number of returned writes: the writer is then somewhere inside
        // the next write (or between two).
        const int killAfter = std::uniform_int_distribution<int>(0, kKeys / 2)(random);
        int returned = -1;  // the highest index reported
        for (int i = 0; i < killAfter; ++i) {
            const auto report = readReport(pipeFds[0]);
            ASSERT_TRUE(report.has_value()) << "the writer ended early";
            returned = *report;
        }
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        // Writes that returned between the last read and the kill were reported too.
        while (const auto report = readReport(pipeFds[0])) returned = *report;
        ::close(pipeFds[0]);

        const auto store = openChecked(file);
        EXPECT_EQ(store->integerForKey("earlier"), 42);
        for (int i = 0; i <= returned; ++i) {
            ASSERT_EQ(store->objectForKey(keyOf("k", i)), SettingValue{std::int64_t{i}})
                << "returned write " << i << " of " << returned << " is missing";
        }
    }
}

TEST(SettingsCrashSafety, TwoProcessesWritingDifferentKeysKeepAllWrites) {
    constexpr int kKeys = 150;
    TemporaryFolder folder;
    const fs::path file = folder / "settings.json";
    const pid_t first = startWriter(file, "a", kKeys, -1);
    const pid_t second = startWriter(file, "b", kKeys, -1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (const pid_t writer : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    const auto store = openChecked(file);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kKeys; ++i) {
            EXPECT_EQ(store->objectForKey(keyOf(prefix, i)), SettingValue{std::int64_t{i}})
                << keyOf(prefix, i);
        }
    }
}

}  // namespace
}  // namespace dorvane
