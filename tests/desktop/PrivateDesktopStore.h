#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/TestSupport.h"

namespace dorvane::test {

// A desktop calendar store of the test's own: a private session bus (a dbus-daemon started
// here and stopped by its process id) whose HOME and XDG folders lie in a temporary folder,
// with settings kept in memory. The store's services are left to D-Bus activation and read the
// calendars seeded before they start: the registry when the store starts, the others on the
// first call. Everything they started is stopped by process id at the end.
class PrivateDesktopStore {
public:
    // Points this process's HOME, XDG folders and session bus at the private ones.
    PrivateDesktopStore();
    ~PrivateDesktopStore();
    PrivateDesktopStore(const PrivateDesktopStore&) = delete;
    PrivateDesktopStore& operator=(const PrivateDesktopStore&) = delete;

    // Before start(): a local calendar source `uid` holding `icsText`, under the parent source
    // `parent` ("local-stub" is the store's own "On This Computer").
    void addLocalCalendar(std::string_view uid, std::string_view displayName,
                          std::string_view icsText, bool enabled = true,
                          std::string_view parent = "local-stub");
    // Before start(): the events of the store's own "Personal" calendar.
    void setPersonalCalendar(std::string_view icsText);
    // Before start(): a source key file as written, under `uid`.
    void addSourceFile(std::string_view uid, std::string_view keyFile);

    // Starts the private bus and the store's registry of calendars, and waits until the
    // registry gives the calendars; the other services start on the first call.
    void start();

    const std::filesystem::path& home() const { return m_home; }
    std::filesystem::path dataHome() const { return m_root.path() / "data"; }

private:
    void waitForRegistry();
    void stopServices();

    TemporaryFolder m_root;
    std::filesystem::path m_home;
    pid_t m_busPid = -1;
};

}  // namespace dorvane::test
