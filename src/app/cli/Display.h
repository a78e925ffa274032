#pragma once

#include <string>

namespace dorvane::cli {

// Whether the environment names a display the window can be shown on: a Qt platform chosen
// by QT_QPA_PLATFORM (offscreen included), else an X11 or Wayland display.
bool displayAvailable();

// The one line said when the window was asked for without a display.
std::string noDisplayMessage();

}  // namespace dorvane::cli
