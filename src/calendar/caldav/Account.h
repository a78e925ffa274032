#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calendar/caldav/WebAddress.h"

namespace dorvane::caldav {

// Where an account's password comes from. The password itself is never stored by us. None:
// a published calendar read without logging in.
enum class PasswordSourceKind { Command, Netrc, SecretService, None };

// What is at the account's address: a CalDAV server, or one published calendar (an iCalendar
// document fetched whole, such as a webcal:// feed).
enum class AccountKind { CalDav, Web };

// A CalDAV account or a published calendar as the user set it up.
struct Account {
    std::string name;  // also the name of its mirror folder
    std::string url;   // the address given, without user or password
    std::string user;
    PasswordSourceKind passwordSource = PasswordSourceKind::SecretService;
    std::string passwordCommand;  // for Command: run by /bin/sh, its first output line
    std::string netrcFile;        // for Netrc
    std::string caFile;           // an extra CA file to trust, or empty
    bool allowHttp = false;       // unencrypted http to a server that is not this machine
    AccountKind kind = AccountKind::CalDav;
    friend bool operator==(const Account&, const Account&) = default;
};

// Why `name` cannot name an account, or empty: letters, digits, '.', '_' and '-', not starting
// with '.', at most 64 characters (it names a folder).
std::string accountNameProblem(const std::string& name);

// The server address of `account`, or why it cannot be used. Plain http is decided when
// connecting: it goes only to this machine unless allowHttp is set (HttpClientOptions).
std::optional<WebAddress> accountAddress(const Account& account, std::string& problem);

// "password command", "netrc FILE", "secret service", "no password".
std::string describePasswordSource(const Account& account);

// `text` with a leading webcal:// or webcals:// (any case) read as https://, as calendar
// subscriptions mean it; other texts unchanged.
std::string subscriptionAsHttps(const std::string& text);

// The account's address as it may be shown: whole for a CalDAV server; for a published
// calendar, whose address often is its password (a secret token in the path), only scheme and
// host ("https://calendar.example.com/…").
std::string shownAddress(const Account& account);
// `message` as it may be shown for `account`: for a published calendar, every web address in
// it cut to scheme and host; for a CalDAV server, unchanged.
std::string shownFor(const Account& account, const std::string& message);

// The accounts kept in the settings folder (accounts.json beside settings.json), a JSON file a
// person can read; written atomically, never holding a password.
class AccountsFile {
public:
    explicit AccountsFile(std::filesystem::path file);

    // accounts.json in the folder of the settings file.
    static std::filesystem::path defaultPath();
    // accounts.json in the folder of `settingsFile`.
    static std::filesystem::path besideSettings(const std::filesystem::path& settingsFile);

    // The accounts, in the order added. A file that cannot be read gives none and `problem`
    // says why; a missing file is no accounts and no problem.
    std::vector<Account> load(std::string& problem) const;
    // Replaces the file with `accounts`; empty on success, else why it failed.
    std::string save(const std::vector<Account>& accounts) const;

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
};

}  // namespace dorvane::caldav
