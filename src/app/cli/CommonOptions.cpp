#include "app/cli/CommonOptions.h"

#include <ostream>

#include "calendar/CalendarSources.h"
#include "calendar/CombinedCalendarStore.h"
#include "output/Utf8.h"
#include "platform/IgnoredSettings.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsStore.h"
#if DORVANE_HAVE_CALDAV
#include "app/cli/AccountsCommand.h"
#include "calendar/caldav/CalDavModule.h"
#endif

namespace dorvane::cli {

std::unique_ptr<SettingsStore> openSettings(const CommonOptions& options, std::ostream& err,
                                            bool fontsAreUsed) {
    auto settings = std::make_unique<SettingsStore>(
        options.settingsFile.value_or(SettingsStore::defaultPath()), SettingsStore::Mode::ReadOnly,
        [&err](const std::string& message) { err << "dorvane: " << oneLineText(message) << '\n'; });
    registerDefaults(*settings);
    for (const std::string& message : ignoredSettingMessages(*settings, fontsAreUsed)) {
        err << "dorvane: " << oneLineText(message) << '\n';
    }
    return settings;
}

std::unique_ptr<CombinedCalendarStore> openCalendarStore(const CommonOptions& options,
                                                         const SettingsStore& settings) {
    const bool useDesktopStore =
        !options.noDesktopStore && CombinedCalendarStore::desktopStoreWanted(settings);
    return CombinedCalendarStore::open(CalendarSources::resolve(settings, options.sources),
                                       useDesktopStore, calDavAccountsFile(options));
}

std::filesystem::path calDavAccountsFile(const CommonOptions& options) {
#if DORVANE_HAVE_CALDAV
    return accountsFileFor(options.settingsFile);
#else
    (void)options;
    return {};
#endif
}

void reportFailedSyncs(const CommonOptions& options, std::ostream& err) {
#if DORVANE_HAVE_CALDAV
    // Nothing to say without accounts; a module that cannot be loaded is the store's notice.
    const std::filesystem::path accountsFile = calDavAccountsFile(options);
    std::string error;
    const auto* calDav = caldav::calDavStoreFunctionsFor(accountsFile, error);
    if (!calDav) return;
    for (const std::string& line : calDav->failedSyncLines(accountsFile)) {
        err << "dorvane: " << oneLineText(line) << " (its calendars are read as last synced)\n";
    }
#else
    (void)options;
    (void)err;
#endif
}

}  // namespace dorvane::cli
