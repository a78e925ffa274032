#pragma once

#include <string>

#include "calendar/CalendarStore.h"

// What the desktop store's module offers the program that loads it: one function that opens the
// store. Module and program are built together, so C++ types may cross.
namespace dorvane {

inline constexpr const char* kDesktopStoreModule = "dorvane-desktop-store.so";
inline constexpr const char* kOpenDesktopStore = "dorvane_open_desktop_store";

// A new, connected desktop store the caller owns, or null with the reason in `unavailable`.
using OpenDesktopStoreFunction = CalendarStore*(std::string& unavailable);

}  // namespace dorvane
