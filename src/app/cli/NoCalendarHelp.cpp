#include "app/cli/NoCalendarHelp.h"

#include <ostream>
#include <string>

#include "app/cli/CommonOptions.h"
#include "calendar/CalendarSources.h"
#include "calendar/CombinedCalendarStore.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace dorvane::cli {

void writeNoCalendarHelp(const CommonOptions& options, const SettingsStore& settings,
                         const CombinedCalendarStore& store, std::ostream& err) {
    err << "dorvane: no calendar was found. Looked in:\n";
    if (!options.sources.empty()) {
        for (const auto& path : options.sources) err << "  " << path.string() << " (--source)\n";
    } else if (!settings.stringArrayForKey(keys::CalendarSources).empty()) {
        for (const std::string& path : settings.stringArrayForKey(keys::CalendarSources))
            err << "  " << path << " (the CalendarSources setting)\n";
    } else {
        const auto folders = CalendarSources::standardFolders();
        err << "  " << folders[0].string() << " and " << folders[1].string()
            << " (folders of calendar folders, as calendar sync tools keep them)\n"
            << "  " << (folders[2] / "*" / "calendar.ics").string()
            << " (the desktop's local calendar files)\n";
    }
    if (options.noDesktopStore) {
        err << "  not the desktop's calendar store (--no-desktop-store)\n";
    } else if (!CombinedCalendarStore::desktopStoreWanted(settings)) {
        err << "  not the desktop's calendar store (the UseDesktopCalendars setting is 0)\n";
    } else {
        err << "  the desktop's calendar store\n";
    }
    for (const std::string& notice : store.notices()) err << "    (" << notice << ")\n";
    const auto accounts = calDavAccountsFile(options);
    if (!accounts.empty()) err << "  the CalDAV accounts of " << accounts.string() << '\n';

    err << "To add a calendar:\n"
           "  a calendar file:  dorvane list --source FILE.ics\n"
           "  a folder of .ics files:  dorvane list --source FOLDER\n"
           "  to keep using them, list them in the CalendarSources setting of "
        << (options.settingsFile ? *options.settingsFile : SettingsStore::defaultPath()).string()
        << ",\n"
           "    or put calendar folders (of .ics files) in "
        << CalendarSources::standardFolders()[0].string()
        << "\n"
           "  the desktop's calendar store: add a calendar or an online account in the desktop's "
           "calendar application or settings\n";
    if (!accounts.empty()) {
        err << "  a CalDAV account:  dorvane accounts add NAME --url https://SERVER/ --user USER "
               "--password-command COMMAND (see dorvane accounts add --help)\n";
    }
}

}  // namespace dorvane::cli
