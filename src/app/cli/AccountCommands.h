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
    bool allowHttp = false;  // plain http to a server other than localhost, chosen by the user
};

// `dorvane accounts add`: finds out what is at the address (a CalDAV server, or a published
// calendar read without or with a login) and saves the account only when that works; says what
// failed otherwise. With the secret service and no stored password, asks for it on the
// terminal (never echoed) and stores it once the check passed. A published calendar's address
// is shown as scheme and host only.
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
