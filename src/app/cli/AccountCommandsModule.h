#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/cli/AccountCommands.h"

// The account commands as the CalDAV module offers them to the command line (see SharedModule).
// Module and program are built together, so C++ types may cross.
namespace dorvane::cli {

inline constexpr const char* kAccountCommandsEntry = "dorvane_account_commands";

struct AccountCommandFunctions {
    decltype(&addAccount) add;
    decltype(&listAccounts) list;
    decltype(&removeAccount) remove;
    decltype(&syncAccounts) sync;
};

}  // namespace dorvane::cli
