#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/TimePoint.h"

namespace dorvane::test {

// A file or folder under tests/data.
std::filesystem::path fixturePath(std::string_view name);

// The root of the source tree.
std::filesystem::path sourceDir();

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes `content` to `path`, creating its folders.
void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);

// Pins LC_ALL and TZ (and ICU's defaults) for its lifetime, then restores what was there.
// Fails the current test when ICU lacks the locale, rather than passing by accident.
class PinnedLocaleAndZone {
public:
    PinnedLocaleAndZone(std::string_view localeId, std::string_view zoneId);
    ~PinnedLocaleAndZone();
    PinnedLocaleAndZone(const PinnedLocaleAndZone&) = delete;
    PinnedLocaleAndZone& operator=(const PinnedLocaleAndZone&) = delete;

private:
    std::string m_oldLocale, m_oldZone;
    bool m_hadLocale = false, m_hadZone = false;
};

// A settings store of its own, in a fresh folder, with the registered defaults; writes stay in
// memory.
struct ScratchSettings {
    ScratchSettings();
    TemporaryFolder settingsFolder;
    SettingsStore settings{settingsFolder / "settings.json", SettingsStore::Mode::ReadOnly};
};

// Sets an environment variable for its lifetime (removes it for std::nullopt), then restores
// what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The moment that the user's wall clock shows as that date and time.
TimePoint local(int year, int month, int day, int hour = 0, int minute = 0);

// iCalendar text: a VCALENDAR around `body` (its events), with X-WR-CALNAME when `name` is given.
std::string calendarText(std::string_view body, std::string_view name = {});

// A VEVENT with UID `uid`, the property lines `lines` (each ending in CRLF; DTSTART and the
// rest) and, when `summary` is empty, the UID as its summary.
std::string eventText(std::string_view uid, std::string_view lines, std::string_view summary = {});

// Names the cases of a parameterised test (the last argument of INSTANTIATE_TEST_SUITE_P) by
// what gtest prints of each, through the PrintTo beside the case's type: its letters and digits,
// each run of other characters as one '_' ("empty" for none). A list of the tests then reads
// ".../en_GB_Europe_Berlin" rather than the bytes of the case.
struct ReadableCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return testNamePart(::testing::PrintToString(info.param));
    }
    static std::string testNamePart(std::string_view text);
};

// Sets free whoever blocks on opening or reading the FIFO `fifo` (by opening and closing its
// writing end) if they are still at it after `patience`, so a test of code that must never block
// on a FIFO fails instead of hanging. fired() says whether that was needed.
class FifoRescue {
public:
    explicit FifoRescue(std::filesystem::path fifo,
                        std::chrono::seconds patience = std::chrono::seconds(20));
    ~FifoRescue();
    FifoRescue(const FifoRescue&) = delete;
    FifoRescue& operator=(const FifoRescue&) = delete;
    // Stops waiting; true when the FIFO had to be opened to set a reader free.
    bool fired();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A moment written as "2026-03-29T01:30:00Z" (or with an offset).
TimePoint at(std::string_view iso);

// How a program run by runProgram() ended and what it printed.
struct ProgramRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs `program` with `args` in this process's environment less the variables `leftOut`, its
// standard output and error going to files (as a terminal or a pipe would get them), and
// waits for it to end.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& leftOut = {});

}  // namespace dorvane::test
