#pragma once

#include <filesystem>
#include <string>

#include "calendar/caldav/Account.h"

// Adding and removing CalDAV accounts: one way for the command line and the window.
namespace dorvane::caldav {

// How a change of the accounts went: empty `problem` on success, else what failed, for the user.
struct AccountChange {
    std::string problem;
    bool noSuchAccount = false;  // the account named is not there
};

// Forgets the account `name` of `accountsFile`: its entry, its mirrors under mirrorRoot() and
// its password in the secret service, if it kept one there.
AccountChange removeAccount(const std::string& name, const std::filesystem::path& accountsFile);

// Adds `account`, already checked against its server, to `accountsFile`; with the secret service
// as its password source, `password` is stored there first. Refuses a name already taken.
AccountChange addCheckedAccount(const Account& account, const std::string& password,
                                const std::filesystem::path& accountsFile);

}  // namespace dorvane::caldav
