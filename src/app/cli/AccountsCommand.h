#pragma once

#include <CLI/App.hpp>
#include <chrono>
#include <filesystem>
#include <optional>

#include "app/cli/CommandGrammar.h"

namespace dorvane {
class SettingsStore;
}

namespace dorvane::cli {

// Adds `dorvane accounts add NAME --url URL --user USER (--password-command CMD | --netrc FILE |
// --secret-service) [--ca-file FILE]`, `dorvane accounts list`, `dorvane accounts remove NAME`
// and `dorvane sync [NAME]`.
// The commands run in the CalDAV module, loaded when one of them is given.
void addAccountsCommands(CLI::App& root, Invocation& invocation);

// The accounts file beside `settingsFile` (else beside the default settings file).
std::filesystem::path accountsFileFor(const std::optional<std::filesystem::path>& settingsFile);

// How long one request of a sync may take: the SyncRequestDeadline setting when it is a usable
// number of seconds, else a minute.
std::chrono::seconds syncRequestDeadline(const SettingsStore& settings);

// `path` made absolute and normal; as given when the working folder cannot be known.
std::filesystem::path absolutePath(const std::filesystem::path& path);

}  // namespace dorvane::cli
