#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {
class CombinedCalendarStore;
class SettingsStore;
}  // namespace dorvane

namespace dorvane::cli {

// The options every calendar command and the window take: `--source PATH` (repeatable) and
// `--settings FILE`.
struct CommonOptions {
    std::vector<std::filesystem::path> sources;
    std::optional<std::filesystem::path> settingsFile;
    bool noDesktopStore = false;  // leave the desktop's calendar store out
};

// The settings named by the options (else the default file), read-only, defaults registered.
// Problems with the file, and settings that cannot be used, are written to `err`: the fonts only
// when `fontsAreUsed`.
std::unique_ptr<SettingsStore> openSettings(const CommonOptions& options, std::ostream& err,
                                            bool fontsAreUsed);

// The calendar store over the sources of the options, else those of the settings, else the
// standard places, with the desktop's calendar store unless the options or the settings leave
// it out.
std::unique_ptr<CombinedCalendarStore> openCalendarStore(const CommonOptions& options,
                                                         const SettingsStore& settings);

// The CalDAV accounts file beside the settings file of the options (empty without CalDAV).
std::filesystem::path calDavAccountsFile(const CommonOptions& options);

// One line on `err` for each CalDAV account whose last sync failed: which, why and when it last
// synced. Its calendars are still listed from the local copy.
void reportFailedSyncs(const CommonOptions& options, std::ostream& err);

}  // namespace dorvane::cli
