#include "calendar/DesktopStoreLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "calendar/desktop/DesktopStoreModule.h"
#include "platform/Environment.h"

namespace dorvane {
namespace {

constexpr const char* kNotAvailable = "the desktop calendar store is not available: ";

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

std::unique_ptr<CalendarStore> openDesktopStore(std::string& unavailable) {
    if (!sessionBusMayExist()) {
        unavailable = std::string(kNotAvailable) +
                      "no session bus (DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus "
                      "does not exist)";
        return nullptr;
    }
    // Found along the program's run path: the build folder, or the private library folder of an
    // installed tree. The module stays loaded to the end of the run: its GLib threads and types
    // cannot be unloaded.
    struct Loaded {
        void* module = nullptr;
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded result{dlopen(kDesktopStoreModule, RTLD_NOW | RTLD_LOCAL), {}};
        if (!result.module) {
            const char* error = dlerror();
            result.error = error ? error : kDesktopStoreModule;
        }
        return result;
    }();
    if (!loaded.module) {
        unavailable = kNotAvailable + loaded.error;
        return nullptr;
    }
    auto* open = reinterpret_cast<OpenDesktopStoreFunction*>(dlsym(loaded.module, kOpenDesktopStore));
    if (!open) {
        unavailable = std::string(kNotAvailable) + kDesktopStoreModule + " has no " + kOpenDesktopStore;
        return nullptr;
    }
    return std::unique_ptr<CalendarStore>(open(unavailable));
}

}  // namespace dorvane
