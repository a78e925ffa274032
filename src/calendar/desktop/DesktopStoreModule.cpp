/*
 * Opens the desktop store behind an exported C-linkage function, handing it over only after
 * waiting for its connection and finding it usable.
 */
#include "calendar/desktop/DesktopStoreModule.h"

#include <memory>
#include <type_traits>

#include "calendar/desktop/DesktopCalendarStore.h"

extern "C" __attribute__((visibility("default"))) dorvane::CalendarStore*
dorvane_open_desktop_store(dorvane::DesktopStoreAbsence& absence) {
    static_assert(
        std::is_same_v<decltype(dorvane_open_desktop_store), dorvane::OpenDesktopStoreFunction>);
    // Owned here until release(), so the early return destroys the store.
    auto store = std::make_unique<dorvane::DesktopCalendarStore>();
    if (auto reason = store->unavailableReason()) {
        absence.reason = std::move(*reason);
        absence.unanswered = !store->answeredInTime();
        return nullptr;
    }
    return store.release();
}
