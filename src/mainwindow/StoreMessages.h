#pragma once

#include <QString>
#include <string>

#include "calendar/CalendarStore.h"
#include "platform/TimePoint.h"

namespace dorvane {

// What the calendar stores report, as the window shows it in the user's language. The stores
// write their reports in English; the window translates the frame and the reports it knows, and
// keeps the rest as written.

// `problem` as one line: the file, the line where known, and what is wrong.
QString shownProblem(const SourceProblem& problem);

// The line saying that the list stopped at its most entries and misses those from
// `incompleteFrom` on.
QString shownCutMessage(TimePoint incompleteFrom);

// A store's notice in plain words. The desktop store's notices (it is not there or did not
// answer) are told once, as a passing message, rather than kept in the status bar.
struct ShownNotice {
    QString text;
    bool desktopStore = false;
};
ShownNotice shownNotice(const std::string& notice);

}  // namespace dorvane
