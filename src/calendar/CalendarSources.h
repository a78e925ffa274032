#pragma once

#include <filesystem>
#include <vector>

namespace dorvane {

class SettingsStore;

// A file or folder to read calendars from.
struct CalendarSource {
    std::filesystem::path path;
    // Named by the user (settings or command line): a missing one is reported. The standard
    // places are optional and skipped quietly when absent.
    bool required = true;
    // Titles a file without X-WR-CALNAME by its folder, not its file name (the desktop's local
    // calendars are all called calendar.ics).
    bool titledByFolder = false;
    // One of the desktop calendar store's own local calendar files: left to that store when
    // it answers.
    bool desktopStoreFile = false;
    friend bool operator==(const CalendarSource&, const CalendarSource&) = default;
};

// Decides where calendars are read from.
class CalendarSources {
public:
    // `explicitPaths` when there are any, else the paths of the CalendarSources setting, else
    // the standard places.
    static std::vector<CalendarSource> resolve(
        const SettingsStore& settings, const std::vector<std::filesystem::path>& explicitPaths);

    // The standard places that exist: $XDG_DATA_HOME/calendars (else ~/.local/share/calendars),
    // ~/.calendars, and $XDG_DATA_HOME/evolution/calendar/*/calendar.ics.
    static std::vector<CalendarSource> standardPlaces();
    // The folders standardPlaces() looks in, whether they exist or not.
    static std::vector<std::filesystem::path> standardFolders();
};

}  // namespace dorvane
