#pragma once

#include <iosfwd>

namespace dorvane {
class CombinedCalendarStore;
class SettingsStore;
}  // namespace dorvane

namespace dorvane::cli {

struct CommonOptions;

// Tells someone who has no calendar yet, on `err`, where the command looked (the sources of the
// options, else of the settings, else the standard folders; the desktop's calendar store; the
// CalDAV accounts) and the ways to add a calendar: a file, a folder, the desktop's store, an
// account.
void writeNoCalendarHelp(const CommonOptions& options, const SettingsStore& settings,
                         const CombinedCalendarStore& store, std::ostream& err);

}  // namespace dorvane::cli
