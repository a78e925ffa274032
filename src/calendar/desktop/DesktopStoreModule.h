#pragma once

#include <string>

#include "calendar/CalendarStore.h"

// What the desktop store's module offers the program that loads it: one function that opens the
// store. Module and program are built together, so C++ types may cross.
namespace dorvane {

inline constexpr const char* kDesktopStoreModule = "dorvane-desktop-store.so";
inline constexpr const char* kOpenDesktopStore = "dorvane_open_desktop_store";

// Why the desktop store cannot be used.
struct DesktopStoreAbsence {
    std::string reason;  // a sentence for the user
    // It may be there but did not answer in time, rather than not being there at all: the
    // calendars of a person who has it are left out, which every listing says.
    bool unanswered = false;
};

// A new, connected desktop store the caller owns, or null with why in `absence`.
using OpenDesktopStoreFunction = CalendarStore*(DesktopStoreAbsence& absence);

}  // namespace dorvane
