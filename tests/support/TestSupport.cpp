/*
 * Support for tests: throwaway folders, pinned locale and environment, ready-made calendar text, a
 * rescue for blocked FIFO readers and a runner for child programs. Most of the classes work by
 * scope: the constructor saves or creates something and the destructor puts it back or removes it.
 * The environment variables are state shared by the whole process, so overlapping pins must end in
 * the reverse order of their start. runProgram builds on the same helpers, sending a child's
 * output to a TemporaryFolder and reading it back with readFile.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/IsoDateTime.h"
#include "platform/RegisteredDefaults.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::test {

namespace fs = std::filesystem;

fs::path fixturePath(std::string_view name) { return fs::path(DORVANE_TEST_DATA_DIR) / name; }

fs::path sourceDir() { return fs::path(DORVANE_SOURCE_DIR); }

TemporaryFolder::TemporaryFolder() {
    std::random_device device;
    for (;;) {
        m_path = fs::temp_directory_path() / ("dorvane-test-" + std::to_string(device()));
        // create_directory returns false when the folder already exists, so a number that is taken
        // leads to another try. Other errors throw and end the loop.
        if (fs::create_directory(m_path)) break;
    }
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code, remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

void writeFile(const fs::path& path, std::string_view content) {
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

PinnedLocaleAndZone::PinnedLocaleAndZone(std::string_view localeId, std::string_view zoneId) {
    // The flags keep a variable that was set but empty apart from one that was not set.
    if (const char* value = std::getenv("LC_ALL")) m_hadLocale = true, m_oldLocale = value;
    if (const char* value = std::getenv("TZ")) m_hadZone = true, m_oldZone = value;
    // ICU names carry no encoding: "en_GB.UTF-8" becomes "en_GB". Without a dot, find gives npos
    // and the whole id stays.
    const std::string id(localeId.substr(0, localeId.find('.')));
    bool known = false;
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count && !known; ++i) known = id == available[i].getName();
    EXPECT_TRUE(known) << "ICU has no data for the locale " << id;
    pinLocaleAndZone(localeId, zoneId);
}

PinnedLocaleAndZone::~PinnedLocaleAndZone() {
    if (m_hadLocale)
        ::setenv("LC_ALL", m_oldLocale.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    if (m_hadZone)
        ::setenv("TZ", m_oldZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    applyUserEnvironment();
}

// Only the pointer to the name is kept, so the string must outlive this object, as a literal does.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_old)
        ::setenv(m_name, m_old->c_str(), 1);
    else
        ::unsetenv(m_name);
}

TimePoint local(int year, int month, int day, int hour, int minute) {
    return fromLocal({year, month, day, hour, minute, 0, 0});
}

std::string calendarText(std::string_view body, std::string_view name) {
    // The body is followed directly by the END line, so it must be empty or end in CRLF.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane//Tests//EN\r\n";
    if (!name.empty()) text.append("X-WR-CALNAME:").append(name).append("\r\n");
    return text.append(body).append("END:VCALENDAR\r\n");
}

std::string eventText(std::string_view uid, std::string_view lines, std::string_view summary) {
    std::string text = "BEGIN:VEVENT\r\nUID:";
    text.append(uid).append("\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:");
    text.append(summary.empty() ? uid : summary).append("\r\n").append(lines);
    return text.append("END:VEVENT\r\n");
}

// A gap is written only once another letter or digit follows, so runs at either end vanish:
// "en-GB", "UTC" with its quotes becomes en_GB_UTC.
std::string ReadableCaseName::testNamePart(std::string_view text) {
    std::string name;
    bool gap = false;  // characters left out since the last letter or digit
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '_';
        name += c;
        gap = false;
    }
    return name.empty() ? "empty" : name;
}

struct FifoRescue::State {
    fs::path fifo;
    std::mutex lock;
    std::condition_variable stop;
    bool stopped = false;
    bool fired = false;
    std::thread waiter;
};

FifoRescue::FifoRescue(fs::path fifo, std::chrono::seconds patience)
    : m_state(std::make_unique<State>()) {
    m_state->fifo = std::move(fifo);
    // The thread holds a plain pointer to the state, which stays valid because the destructor
    // joins the thread before the state is freed.
    m_state->waiter = std::thread([state = m_state.get(), patience] {
        std::unique_lock<std::mutex> guard(state->lock);
        // The predicate is tested before waiting too, so a stop that comes before the thread gets
        // here is not missed.
        if (state->stop.wait_for(guard, patience, [state] { return state->stopped; })) return;
        state->fired = true;
        // Opening the writing end lets a blocked open return; closing it ends a blocked read.
        const int fd = ::open(state->fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // A non-blocking open for writing fails when nobody has the FIFO open for reading; then
        // there is nothing to close.
        if (fd >= 0) ::close(fd);
    });
}

FifoRescue::~FifoRescue() { fired(); }

// The lock is released before the join, since the waiter needs it to wake up and return. Further
// calls skip the join and give the same answer.
bool FifoRescue::fired() {
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->stopped = true;
    }
    m_state->stop.notify_all();
    if (m_state->waiter.joinable()) m_state->waiter.join();
    return m_state->fired;
}

ScratchSettings::ScratchSettings() { registerDefaults(settings); }

TimePoint at(std::string_view iso) {
    std::string text(iso);
    // Nineteen characters are a date and time without a zone, such as "2026-03-29T01:30:00", which
    // is taken as UTC.
    if (text.size() == 19) text += "Z";
    auto moment = parseIsoDateTime(text);
    if (!moment) throw std::invalid_argument("not an ISO date-time: " + text);
    return *moment;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& leftOut) {
    TemporaryFolder folder;
    const std::string outFile = (folder / "out").string(), errFile = (folder / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end()) {
            environment.push_back(variable);
        }
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers lead into the strings themselves, so neither vector of strings may change until
    // the spawn is done. The closing null marks the end of the list.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    };
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(environment);
    pid_t pid = 0;
    ProgramRun run;
    // posix_spawn does not search PATH, so the program must be given as a path. It returns an
    // error number, and then the result keeps its status of -1.
    const int started = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                                    envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 3 gives 3; an end by signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

}  // namespace dorvane::test
