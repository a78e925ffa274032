#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::cli {

// What `dorvane accounts add` was given.
struct AddAccountRequest {
    std::string name;
    std::string url;
    std::string user;
    std::optional<std::string> passwordCommand;
    std::optional<std::filesystem::path> netrcFile;
    bool secretService = false;
    std::optional<std::filesystem::path> caFile;
};

// `dorvane accounts add`: checks the account against its server (discovery) and saves it only
// when that works; says what failed otherwise. With the secret service and no stored password,
// asks for it on the terminal (never echoed) and stores it once the check passed.
int addAccount(const AddAccountRequest& request, const std::filesystem::path& accountsFile,
               std::ostream& out, std::ostream& err);

// `dorvane accounts list`: name, address, user, password source and last sync, tab-separated.
int listAccounts(const std::filesystem::path& accountsFile, std::ostream& out, std::ostream& err);

// `dorvane accounts remove NAME`: forgets the account, its mirror and its stored password.
int removeAccount(const std::string& name, const std::filesystem::path& accountsFile,
                  std::ostream& out, std::ostream& err);

// `dorvane sync [NAME]`: syncs every account (or the one named) into its mirror; one line per
// account. Exit status 1 when an account failed. No request may take longer than
// `requestDeadline`.
int syncAccounts(const std::optional<std::string>& name, const std::filesystem::path& accountsFile,
                 std::chrono::seconds requestDeadline, std::ostream& out, std::ostream& err);

}  // namespace dorvane::cli
