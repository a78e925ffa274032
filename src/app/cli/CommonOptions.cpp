#include "app/cli/CommonOptions.h"

#include <ostream>

#include "calendar/CalendarSources.h"
#include "calendar/IcsCalendarStore.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsStore.h"

namespace dorvane::cli {

bool takeCommonOption(const std::vector<std::string>& args, std::size_t& index,
                      CommonOptions& options, std::string& error) {
    const std::string& option = args[index];
    if (option != "--source" && option != "--settings") return false;
    if (index + 1 >= args.size()) {
        error = "option " + option + " needs a value";
        index = args.size();
        return true;
    }
    const std::string& value = args[index + 1];
    if (option == "--source")
        options.sources.emplace_back(value);
    else
        options.settingsFile = value;
    index += 2;
    return true;
}

std::optional<CommonOptions> parseCommonOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    CommonOptions options;
    std::size_t index = 0;
    while (index < args.size()) {
        if (!takeCommonOption(args, index, options, error)) {
            error = "unknown option '" + args[index] + "'";
            return std::nullopt;
        }
        if (!error.empty()) return std::nullopt;
    }
    return options;
}

std::unique_ptr<SettingsStore> openSettings(const CommonOptions& options, std::ostream& err) {
    auto settings = std::make_unique<SettingsStore>(
        options.settingsFile.value_or(SettingsStore::defaultPath()), SettingsStore::Mode::ReadOnly,
        [&err](const std::string& message) { err << "dorvane: " << message << '\n'; });
    registerDefaults(*settings);
    return settings;
}

std::unique_ptr<IcsCalendarStore> openCalendarStore(const CommonOptions& options,
                                                    const SettingsStore& settings) {
    return std::make_unique<IcsCalendarStore>(CalendarSources::resolve(settings, options.sources));
}

}  // namespace dorvane::cli
