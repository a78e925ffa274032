#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {
class IcsCalendarStore;
class SettingsStore;
}  // namespace dorvane

namespace dorvane::cli {

// The options every calendar command takes: `--source PATH` (repeatable) and
// `--settings FILE`.
struct CommonOptions {
    std::vector<std::filesystem::path> sources;
    std::optional<std::filesystem::path> settingsFile;
};

// Takes the common option at args[index] (and its value) when there is one: returns true and
// moves `index` past it. Leaves everything alone and returns false for any other argument.
// A common option without its value sets `error` to a one-line message and returns true.
bool takeCommonOption(const std::vector<std::string>& args, std::size_t& index,
                      CommonOptions& options, std::string& error);

// Parses args made only of common options; none and a one-line message on anything else.
std::optional<CommonOptions> parseCommonOptions(const std::vector<std::string>& args,
                                                std::string& error);

// The settings named by the options (else the default file), read-only, defaults registered.
// Problems with the file are written to `err`.
std::unique_ptr<SettingsStore> openSettings(const CommonOptions& options, std::ostream& err);

// The calendar store over the sources of the options, else those of the settings, else the
// standard places.
std::unique_ptr<IcsCalendarStore> openCalendarStore(const CommonOptions& options,
                                                    const SettingsStore& settings);

}  // namespace dorvane::cli
