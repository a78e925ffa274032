// A desktop calendar store whose registry answers and whose calendar service never does: a
// private store on a private session bus, the calendar service's bus name held by a connection
// that swallows every call. Each wait on it ends at its deadline, and the other calendars are
// listed with a word for those left out.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/cli/CommandLine.h"
#include "desktop/DesktopStoreEnvironment.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The bus name of the store's calendar service, as its D-Bus service file names it.
std::string calendarServiceName() {
    const std::string prefix = "org.gnome.evolution.dataserver.Calendar";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/share/dbus-1/services", ec)) {
        const std::string name = entry.path().stem().string();
        if (name.starts_with(prefix) && entry.path().extension() == ".service") return name;
    }
    throw std::runtime_error("no D-Bus service file of the desktop store's calendar service");
}

// Owns `name` on the session bus through a connection of its own that drops every call it is
// sent, unanswered: whoever calls the name waits until its own deadline.
class SilentBusName {
public:
    explicit SilentBusName(const std::string& name) {
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!m_connection) throw std::runtime_error(error->message);
        g_dbus_connection_set_exit_on_close(m_connection, FALSE);
        g_dbus_connection_add_filter(m_connection, &swallowCalls, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply) throw std::runtime_error(error->message);
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        if (result != 1) throw std::runtime_error(name + " is owned already");
    }
    ~SilentBusName() {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
    SilentBusName(const SilentBusName&) = delete;
    SilentBusName& operator=(const SilentBusName&) = delete;

private:
    static GDBusMessage* swallowCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                      gpointer) {
        if (incoming &&
            g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* m_connection = nullptr;
};

class StalledStoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        store = std::make_unique<test::PrivateDesktopStore>();
        test::seedAndStart(*store);
        silent = std::make_unique<SilentBusName>(calendarServiceName());
    }
    void TearDown() override {
        silent.reset();
        store.reset();
    }
    static inline std::unique_ptr<test::PrivateDesktopStore> store;
    static inline std::unique_ptr<SilentBusName> silent;
};
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new StalledStoreEnvironment);

struct CommandResult {
    int status;
    std::string out, err;
};

CommandResult command(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = cli::runCommand(args, out, err).value_or(-1);
    return {status, out.str(), err.str()};
}

TEST(StalledDesktopStore, ListsTheOtherCalendarsAndNamesThoseThatDidNotOpen) {
    test::PinnedLocaleAndZone pinned("en_GB.UTF-8", "Europe/Berlin");
    test::TemporaryFolder folder;
    test::writeFile(
        folder / "trips.ics",
        test::calendarText(test::eventText(
            "ferry", "DTSTART:20260310T090000Z\r\nDTEND:20260310T100000Z\r\n", "Ferry")));
    const std::string trips = (folder / "trips.ics").string();

    // The registry answers: the calendars are there.
    const CommandResult calendars = command({"calendars", "--source", trips});
    EXPECT_EQ(calendars.status, 0) << calendars.err;
    EXPECT_THAT(calendars.out, HasSubstr("Personal\teds:system-calendar\tlocal\n"));

    // Their events never come: the file's are listed, and each desktop calendar is named.
    const CommandResult list =
        command({"list", "--source", trips, "--from", "2026-03-01", "--to", "2026-03-31"});
    EXPECT_EQ(list.status, 1) << list.err;
    EXPECT_THAT(list.out, HasSubstr("Ferry"));
    EXPECT_THAT(list.out, Not(HasSubstr("Team meeting")));
    EXPECT_THAT(list.err,
                HasSubstr("dorvane: desktop calendar \"Personal\": did not open within "));
    EXPECT_THAT(list.err,
                HasSubstr("dorvane: desktop calendar \"Holidays\": did not open within "));
}

}  // namespace
}  // namespace dorvane
