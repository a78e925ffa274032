#pragma once

#include <filesystem>
#include <string>

#include "calendar/caldav/Account.h"
#include "calendar/caldav/AccountSync.h"

// Adding and removing accounts (CalDAV servers and published calendars): one way for the
// command line and the window.
namespace dorvane::caldav {

// How a change of the accounts went: empty `problem` on success, else what failed, for the user.
struct AccountChange {
    std::string problem;
    bool noSuchAccount = false;  // the account named is not there
};

// An account about to be added, from the address as typed.
struct NewAccount {
    Account account;
    // A webcal:// or webcals:// address: a published calendar, fetched without asking more.
    bool knownPublished = false;
};

// The account `name` at `typedAddress`: webcal:// and webcals:// read as https, any user or
// password written in the address dropped. What is at any other address is found by asking
// (checkNewAccount); until then one with a path is shown as a published calendar's is, as
// scheme and host only, since its path may be its password.
NewAccount newAccountAt(std::string name, const std::string& typedAddress);

// Asks what is at the new account's address (with `password`, when it has a user) and sets its
// kind: a CalDAV server answers PROPFIND with calendars, a published calendar GET with
// iCalendar. Throws SyncFailure with a message fit to show for the account.
AccountCheck checkNewAccount(NewAccount& account, const std::string& password);

// Forgets the account `name` of `accountsFile`: its entry, its mirrors under mirrorRoot() and
// its password in the secret service, if it kept one there.
AccountChange removeAccount(const std::string& name, const std::filesystem::path& accountsFile);

// Adds `account`, already checked against its server, to `accountsFile`; with the secret service
// as its password source, `password` is stored there first. Refuses a name already taken.
AccountChange addCheckedAccount(const Account& account, const std::string& password,
                                const std::filesystem::path& accountsFile);

// Replaces the account of `account`'s name in `accountsFile` by `account` (a new user or password
// source, already checked against its server); with the secret service as its password source,
// `password` is stored there first.
AccountChange replaceCheckedAccount(const Account& account, const std::string& password,
                                    const std::filesystem::path& accountsFile);

// The name of the account whose calendar has the identifier `calendarIdentifier`, or empty
// when it is no account's.
std::string accountOfCalendar(const std::string& calendarIdentifier);

}  // namespace dorvane::caldav
