#pragma once

#include <CLI/App.hpp>

#include "app/cli/CommandGrammar.h"

namespace dorvane::cli {

// Adds `dorvane accounts add NAME --url URL --user USER (--password-command CMD | --netrc FILE |
// --secret-service) [--ca-file FILE]`, `dorvane accounts list`, `dorvane accounts remove NAME`
// and `dorvane sync [NAME]`.
void addAccountsCommands(CLI::App& root, Invocation& invocation);

}  // namespace dorvane::cli
