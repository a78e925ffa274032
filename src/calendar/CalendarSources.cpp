/*
 * Picks where calendars are read from, taking the first level that yields anything: explicit
 * paths, then the setting, then the standard places. Levels are never mixed. Sources from the
 * first two are marked required, those from the standard places optional.
 */
#include "calendar/CalendarSources.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/Environment.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

fs::path dataHome() { return xdgBaseFolder("XDG_DATA_HOME", fs::path(".local") / "share"); }

// "~/x" → "$HOME/x", so paths in the settings file can be written the usual way.
fs::path expandHome(const std::string& text) {
    if (text == "~") return homeFolder();
    // Drops both characters: "~/cal" leaves "cal", while a remaining "/cal" would be absolute and
    // replace the home folder when joined. Forms such as "~bob/x" stay as written.
    if (text.rfind("~/", 0) == 0) return homeFolder() / text.substr(2);
    return fs::path(text);
}

}  // namespace

std::vector<CalendarSource> CalendarSources::resolve(const SettingsStore& settings,
                                                     const std::vector<fs::path>& explicitPaths) {
    std::vector<CalendarSource> sources;
    if (!explicitPaths.empty()) {
        for (const fs::path& path : explicitPaths) sources.push_back({path, true, false});
        return sources;
    }
    for (const std::string& text : settings.stringArrayForKey(keys::CalendarSources)) {
        // Empty entries are skipped, so a setting holding nothing else falls through to the
        // standard places.
        if (!text.empty()) sources.push_back({expandHome(text), true, false});
    }
    if (!sources.empty()) return sources;
    return standardPlaces();
}

std::vector<fs::path> CalendarSources::standardFolders() {
    // The order matters: standardPlaces() picks these by index, the first two as plain folders and
    // the third as the parent of per-calendar folders.
    return {dataHome() / "calendars", homeFolder() / ".calendars",
            dataHome() / "evolution" / "calendar"};
}

std::vector<CalendarSource> CalendarSources::standardPlaces() {
    std::vector<CalendarSource> sources;
    std::error_code ec;
    const std::vector<fs::path> folders = standardFolders();
    for (const fs::path& folder : {folders[0], folders[1]}) {
        if (fs::is_directory(folder, ec)) sources.push_back({folder, false, false});
    }
    const fs::path& evolution = folders[2];
    std::vector<fs::path> files;
    if (fs::is_directory(evolution, ec)) {
        // The error_code overloads keep an unreadable folder from throwing; a failed step just
        // ends the walk.
        for (fs::directory_iterator it(evolution, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path file = it->path() / "calendar.ics";
            if (fs::is_regular_file(file, ec)) files.push_back(file);
        }
    }
    // Directory order is unspecified, so sorting keeps the listing the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) sources.push_back({file, false, true, true});
    return sources;
}

}  // namespace dorvane
