#pragma once

#include <functional>

class QStatusBar;
class QString;

namespace dorvane {

// Runs `work` on a thread of its own and returns when it is done, without blocking the window:
// meanwhile the GUI thread waits in a local event loop that keeps painting and holds the user's
// input back until the work is done, with a busy cursor and `message` in the status bar.
//
// The calendar stores answer synchronously and may take seconds (the desktop store's services
// start on first use, a large calendar takes a while), so the window hands every call to a store
// to this function rather than make it on its own thread. The work must not touch widgets; an
// exception it throws is thrown again here.
void runWhileBusy(QStatusBar* bar, const QString& message, const std::function<void()>& work);

}  // namespace dorvane
