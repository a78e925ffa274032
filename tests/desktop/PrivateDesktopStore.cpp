/*
 * Builds a throwaway desktop calendar store for tests by redirecting this process's environment
 * into a temporary folder and running a private dbus-daemon there. Calendars are seeded as plain
 * files, then start() spawns the daemon and blocks until the registry answers. The changed
 * environment links the steps: the daemon and the services it activates inherit it, so
 * construction, seeding and start() must come in that order. Teardown runs in reverse, asking the
 * bus for the services' process ids before the bus itself is stopped.
 */
#include "desktop/PrivateDesktopStore.h"

#include <gio/gio.h>
#include <libedataserver/libedataserver.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace dorvane::test {

namespace fs = std::filesystem;

namespace {

// The prefix of the bus names the store's services own.
constexpr std::string_view kServicePrefix = "org.gnome.evolution.dataserver.";

// Polls with signal 0, which delivers nothing and only tests whether the pid can be signalled;
// waitpid() would not do, as it works only for this process's own children. A limit of zero
// returns false without looking.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (::kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// The environment belongs to the whole process, so it must be changed before GLib first reads it,
// and two stores alive at once would overwrite each other's folders.
PrivateDesktopStore::PrivateDesktopStore() : m_home(m_root.path() / "home") {
    const fs::path runtime = m_root.path() / "runtime";
    for (const char* folder : {"home", "config", "data", "cache", "runtime"})
        fs::create_directories(m_root.path() / folder);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("HOME", m_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_root.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (m_root.path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (m_root.path() / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

PrivateDesktopStore::~PrivateDesktopStore() {
    // Nothing was spawned, or spawning failed. The check also keeps -1 away from kill(), where it
    // would mean every process that may be signalled.
    if (m_busPid <= 0) return;
    stopServices();
    ::kill(m_busPid, SIGTERM);
    // Reaping the daemon leaves no zombie and ensures it has ended before m_root is destroyed.
    int status = 0;
    ::waitpid(m_busPid, &status, 0);
}

void PrivateDesktopStore::addSourceFile(std::string_view uid, std::string_view keyFile) {
    writeFile(m_root.path() / "config/evolution/sources" / (std::string(uid) + ".source"), keyFile);
}

void PrivateDesktopStore::addLocalCalendar(std::string_view uid, std::string_view displayName,
                                           std::string_view icsText, bool enabled,
                                           std::string_view parent) {
    // The values are pasted in unescaped, so each has to fit on one line of the key file.
    addSourceFile(uid, "[Data Source]\nDisplayName=" + std::string(displayName) + "\nEnabled=" +
                           (enabled ? "true" : "false") + "\nParent=" + std::string(parent) +
                           "\n\n[Calendar]\nBackendName=local\n");
    // The folder bears the same uid as the source file, which ties the events to their calendar.
    writeFile(dataHome() / "evolution/calendar" / uid / "calendar.ics", icsText);
}

// The folder is named "system", although the registry knows this calendar by the uid
// "system-calendar".
void PrivateDesktopStore::setPersonalCalendar(std::string_view icsText) {
    writeFile(dataHome() / "evolution/calendar/system/calendar.ics", icsText);
}

void PrivateDesktopStore::start() {
    const std::string address = "unix:path=" + (m_root.path() / "runtime/bus").string();
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ready[0]);  // before it can be replaced by fd 3
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    // With --nofork the spawned pid stays the daemon's own, so the destructor can signal and reap
    // it. argv points into these strings, so args must not change before the spawn.
    std::vector<std::string> args = {
        "dbus-daemon",          "--session",        "--nofork", "--nopidfile",
        "--address=" + address, "--print-address=3"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawnp(&m_busPid, "dbus-daemon", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        // A failed spawn leaves the pid unspecified, so it is reset to the value the destructor
        // skips.
        m_busPid = -1;
        throw std::runtime_error("cannot start dbus-daemon");
    }
    // The daemon prints its address once it listens.
    char buffer[512];
    // Blocks until the daemon writes or exits. As this process has closed its write end, an early
    // exit gives 0 here instead of an endless wait.
    const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
    ::close(ready[0]);
    if (got <= 0) throw std::runtime_error("dbus-daemon did not start");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // This process outlives the bus at the end: it must not end with it.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    waitForRegistry();
}

void PrivateDesktopStore::waitForRegistry() {
    // The registry service starts on the first call and gives its calendars some time after;
    // the tests begin once it gave the store's own "Personal", not racing its start (which
    // under load takes longer than the store waits).
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        // Each attempt makes a new registry client and discards its error, since failures are
        // expected while the service starts. The deadline is checked only between attempts.
        if (ESourceRegistry* registry = e_source_registry_new_sync(nullptr, nullptr)) {
            ESource* personal = e_source_registry_ref_source(registry, "system-calendar");
            g_object_unref(registry);
            if (personal) {
                g_object_unref(personal);
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the desktop store's registry service did not start in a minute");
}

// Needs the bus still running, because it is what maps names to process ids.
void PrivateDesktopStore::stopServices() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;
    std::vector<pid_t> services;
    GVariant* names = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (names) {
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        // "&s" borrows the string from names, so name is valid only until names is released.
        while (g_variant_iter_next(iter, "&s", &name)) {
            if (std::string_view(name).substr(0, kServicePrefix.size()) != kServicePrefix) continue;
            GVariant* pid = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            // The service may have left the bus since the names were listed.
            if (!pid) continue;
            guint32 value = 0;
            g_variant_get(pid, "(u)", &value);
            g_variant_unref(pid);
            if (value > 0) services.push_back(static_cast<pid_t>(value));
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
    }
    g_object_unref(bus);
    // All are signalled before any is waited for, so they shut down side by side. A process owning
    // two names is listed twice, which is harmless: the second wait finds it gone at once.
    for (pid_t pid : services) ::kill(pid, SIGTERM);
    for (pid_t pid : services) {
        if (!waitForExit(pid, std::chrono::seconds(5))) ::kill(pid, SIGKILL);
    }
}

}  // namespace dorvane::test
