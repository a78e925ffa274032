// Calendars are only ever read. The whole pipeline and the command line run over a folder of
// calendars made read-only; afterwards every byte, modification time and file is as before, and
// the kernel saw no file there opened for writing, created, removed or changed (inotify reports
// that even for root, whom file modes do not stop).
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "output/OutputFormatter.h"
#include "output/RtfWriter.h"
#include "output/StyledHtmlWriter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

struct FileState {
    std::string bytes;
    fs::file_time_type modified;
    fs::perms permissions;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// Every file and folder under `root` with its content, modification time and mode.
std::map<fs::path, FileState> snapshot(const fs::path& root) {
    std::map<fs::path, FileState> state;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        FileState file{entry.is_regular_file() ? test::readFile(entry.path()) : std::string(),
                       entry.last_write_time(), entry.status().permissions()};
        state.emplace(entry.path(), std::move(file));
    }
    return state;
}

// Watches every folder under a root for any change to it or its files, and for files opened
// for writing.
class ChangeWatch {
public:
    explicit ChangeWatch(const fs::path& root) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(m_fd, 0);
        const auto mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                          IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF;
        add(root, mask);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory()) add(entry.path(), mask);
        }
    }
    ~ChangeWatch() { ::close(m_fd); }

    // The number of events since the watch began.
    int events() const {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ADD_FAILURE() << "change seen: mask " << std::hex << event->mask << " on "
                              << (event->len ? event->name : "the folder itself");
                ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    void add(const fs::path& folder, std::uint32_t mask) {
        EXPECT_GE(::inotify_add_watch(m_fd, folder.c_str(), mask), 0) << folder;
    }
    int m_fd;
};

class ReadOnlyCalendarsTest : public ::testing::Test {
protected:
    test::PinnedLocaleAndZone pinned{"en_GB.UTF-8", "Europe/Berlin"};
    test::TemporaryFolder folder;
    fs::path calendars = folder / "calendars";
    fs::path settingsFile = folder / "settings.json";

    ReadOnlyCalendarsTest() {
        fs::copy(test::fixturePath("calendars"), calendars, fs::copy_options::recursive);
        for (const char* name : {"home.ics", "work.ics"}) {
            fs::copy_file(test::fixturePath("list") / name, calendars / name);
        }
        fs::copy_file(test::fixturePath("list/settings.json"), settingsFile);
        // Read-only files in read-only folders, as a backup or a mounted share may hold them.
        for (const auto& entry : fs::recursive_directory_iterator(calendars)) {
            if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms(0444));
        }
        for (const auto& entry : fs::recursive_directory_iterator(calendars)) {
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0555));
        }
        fs::permissions(calendars, fs::perms(0555));
    }
    ~ReadOnlyCalendarsTest() override {
        // Writable again, so the temporary folder can be removed.
        fs::permissions(calendars, fs::perms(0755));
        for (const auto& entry : fs::recursive_directory_iterator(calendars)) {
            fs::permissions(entry.path(), fs::perms(entry.is_directory() ? 0755 : 0644));
        }
    }

    int command(std::vector<std::string> args, std::string& out) {
        args.insert(args.begin() + 1, {"--settings", settingsFile.string()});
        std::ostringstream outStream, err;
        const int status = cli::runCommand(args, outStream, err).value_or(-1);
        out = outStream.str();
        return status;
    }
};

TEST_F(ReadOnlyCalendarsTest, TheCommandsAndThePipelineChangeNothing) {
    const auto before = snapshot(calendars);
    ASSERT_GT(before.size(), 10u);
    ChangeWatch watch(calendars);
    const std::vector<std::string> sources{"--source", calendars.string(),
                                           "--source", (calendars / "vdir").string(),
                                           "--source", (calendars / "home.ics").string()};

    // The command line: the calendars, and the list in every form.
    std::string out;
    std::vector<std::string> args{"calendars"};
    args.insert(args.end(), sources.begin(), sources.end());
    // A folder's files are read for a list, not for its name: the broken ones show below.
    EXPECT_EQ(command(args, out), cli::kSuccess);
    EXPECT_NE(out.find("Home\t"), std::string::npos) << out;
    for (const char* format : {"text", "html", "rtf", "styled-html"}) {
        SCOPED_TRACE(format);
        args = {"list", "--from", "2026-01-01", "--months", "24", "--format", format};
        args.insert(args.end(), sources.begin(), sources.end());
        EXPECT_EQ(command(args, out), cli::kSourceFailed);
        EXPECT_NE(out.find("Graduation"), std::string::npos) << out;
    }

    // The pipeline as the window runs it.
    IcsCalendarStore store({{calendars, true, false}, {calendars / "vdir", true, false}});
    store.readAllSources();
    SettingsStore settings(folder / "window-settings.json", SettingsStore::Mode::ReadOnly);
    registerDefaults(settings);
    TextList identifiers;
    for (const auto& calendar : store.calendarsForEntityType()) {
        identifiers.push_back(calendar.calendarIdentifier);
    }
    settings.setObject(identifiers, keys::CurrentCalendars);
    settings.setObject(test::at("2026-01-01T00:00:00Z"), keys::StartDate);
    settings.setObject(test::at("2028-01-01T00:00:00Z"), keys::EndDate);
    DRVCalendarStoreAccess access(store, settings);
    DRVEventProcessor processor(access.fetchNeededEvents(), settings);
    const auto entries = processor.fetchLocations().finalEventArray;
    EXPECT_FALSE(entries.empty());
    OutputFormatter formatter(settings);
    EXPECT_FALSE(formatter.prepareHTMLOutputWithEvents(entries).empty());
    const StyledText& list = formatter.makeTheListWithEvents(entries);
    EXPECT_FALSE(RtfWriter::document(list).empty());
    EXPECT_FALSE(StyledHtmlWriter::document(list).empty());

    EXPECT_EQ(watch.events(), 0);
    EXPECT_TRUE(snapshot(calendars) == before) << "a file, its time or its mode changed";
}

}  // namespace
}  // namespace dorvane
