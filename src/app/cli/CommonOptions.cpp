#include "app/cli/CommonOptions.h"

#include <ostream>

#include "calendar/CalendarSources.h"
#include "calendar/CombinedCalendarStore.h"
#include "platform/IgnoredSettings.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsStore.h"

namespace dorvane::cli {

std::unique_ptr<SettingsStore> openSettings(const CommonOptions& options, std::ostream& err) {
    auto settings = std::make_unique<SettingsStore>(
        options.settingsFile.value_or(SettingsStore::defaultPath()), SettingsStore::Mode::ReadOnly,
        [&err](const std::string& message) { err << "dorvane: " << message << '\n'; });
    registerDefaults(*settings);
    for (const std::string& message : ignoredSettingMessages(*settings)) {
        err << "dorvane: " << message << '\n';
    }
    return settings;
}

std::unique_ptr<CombinedCalendarStore> openCalendarStore(const CommonOptions& options,
                                                         const SettingsStore& settings) {
    const bool useDesktopStore =
        !options.noDesktopStore && CombinedCalendarStore::desktopStoreWanted(settings);
    return CombinedCalendarStore::open(CalendarSources::resolve(settings, options.sources),
                                       useDesktopStore);
}

}  // namespace dorvane::cli
