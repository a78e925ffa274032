#include "calendar/DesktopStoreLoader.h"

#include <filesystem>
#include <system_error>

#include "platform/Environment.h"
#include "platform/SharedModule.h"

namespace dorvane {
namespace {

std::string notAvailable(const std::string& why) {
    return "the desktop calendar store is not available: " + why;
}

// Whether the session has a bus the store could be on: one named by DBUS_SESSION_BUS_ADDRESS, or
// the bus of the user's session at $XDG_RUNTIME_DIR/bus. Without either, GLib would start a new,
// empty bus of its own, which holds no store of the user's, so the module is not even loaded.
bool sessionBusMayExist() {
    if (!environmentValue("DBUS_SESSION_BUS_ADDRESS").empty()) return true;
    const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
    std::error_code error;
    return !runtime.empty() &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

std::unique_ptr<CalendarStore> openDesktopStore(DesktopStoreAbsence& absence) {
    if (!sessionBusMayExist()) {
        absence.reason = notAvailable(
            "no session bus (DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus does "
            "not exist)");
        return nullptr;
    }
    std::string error;
    auto* open = reinterpret_cast<OpenDesktopStoreFunction*>(
        moduleEntry(sharedModule(kDesktopStoreModule), kOpenDesktopStore, error));
    if (!open) {
        absence.reason = notAvailable(error);
        return nullptr;
    }
    return std::unique_ptr<CalendarStore>(open(absence));
}

}  // namespace dorvane
