#include "app/cli/AccountCommands.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <ostream>
#include <set>

#include "app/cli/AccountsCommand.h"
#include "app/cli/CommandLine.h"
#include "calendar/caldav/AccountChanges.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/PasswordSource.h"
#include "platform/IsoDateTime.h"
#include "platform/SettingsStore.h"

namespace dorvane::cli {

namespace {

namespace fs = std::filesystem;
using caldav::Account;
using caldav::AccountsFile;
using caldav::PasswordSourceKind;
using caldav::SyncFailure;

// The accounts, or none after telling why: a file that cannot be read is never overwritten.
std::optional<std::vector<Account>> loadAccounts(const AccountsFile& file, std::ostream& err) {
    std::string problem;
    auto accounts = file.load(problem);
    if (!problem.empty()) {
        err << "dorvane: " << problem << "; fix or move it first\n";
        return std::nullopt;
    }
    return accounts;
}

// Reads a password typed on the terminal without echoing it; none without a terminal.
std::optional<std::string> askPassword(const std::string& prompt) {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << prompt << std::flush;
    std::string password;
    std::getline(std::cin, password);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n';
    return password;
}

std::string lastSync(const Account& account) {
    const auto status =
        caldav::AccountStatus::readFrom(caldav::accountFolder(caldav::mirrorRoot(), account.name));
    if (!status.lastFailure.empty()) return "failed: " + status.lastFailure;
    if (status.lastSuccess) return "synced " + formatIsoDateTime(*status.lastSuccess);
    return "never synced";
}

}  // namespace

int addAccount(const AddAccountRequest& request, const fs::path& accountsFile, std::ostream& out,
               std::ostream& err) {
    if (const std::string problem = caldav::accountNameProblem(request.name); !problem.empty()) {
        err << "dorvane: " << problem << '\n';
        return kUsageError;
    }
    const int sources = (request.passwordCommand ? 1 : 0) + (request.netrcFile ? 1 : 0) +
                        (request.secretService ? 1 : 0);
    if (sources != 1) {
        err << "dorvane: give exactly one of --password-command, --netrc and --secret-service\n";
        return kUsageError;
    }
    Account account;
    account.name = request.name;
    account.url = caldav::withoutCredentials(request.url);
    account.user = request.user;
    if (request.passwordCommand) {
        account.passwordSource = PasswordSourceKind::Command;
        account.passwordCommand = *request.passwordCommand;
    } else if (request.netrcFile) {
        account.passwordSource = PasswordSourceKind::Netrc;
        account.netrcFile = absolutePath(*request.netrcFile).string();
    }
    if (request.caFile) account.caFile = absolutePath(*request.caFile).string();
    std::string problem;
    const auto address = caldav::accountAddress(account, problem);
    if (!address) {
        err << "dorvane: " << problem << '\n';
        return kUsageError;
    }
    account.url = address->text();
    if (account.user.empty()) {
        err << "dorvane: the user name cannot be empty\n";
        return kUsageError;
    }

    const AccountsFile file(accountsFile);
    auto accounts = loadAccounts(file, err);
    if (!accounts) return kSourceFailed;
    for (const Account& known : *accounts) {
        if (known.name == account.name) {
            err << "dorvane: there is already an account named " << account.name << '\n';
            return kUsageError;
        }
    }

    std::string password;
    bool typed = false;
    try {
        password = caldav::passwordFor(account);
    } catch (const SyncFailure& failure) {
        std::optional<std::string> answer;
        if (account.passwordSource == PasswordSourceKind::SecretService) {
            answer = askPassword("Password for " + account.user + " at " + account.url + ": ");
        }
        if (!answer || answer->empty()) {
            err << "dorvane: cannot add the account " << account.name << ": " << failure.what()
                << '\n';
            return kSourceFailed;
        }
        password = std::move(*answer);
        typed = true;
    }
    int calendars = 0;
    try {
        calendars = caldav::checkAccount(account, password);
    } catch (const SyncFailure& failure) {
        caldav::wipe(password);
        err << "dorvane: cannot add the account " << account.name << ": " << failure.what() << '\n';
        return kSourceFailed;
    }
    if (typed) {
        const std::string stored = caldav::storeInSecretService(account.name, password);
        caldav::wipe(password);
        if (!stored.empty()) {
            err << "dorvane: cannot add the account " << account.name << ": " << stored << '\n';
            return kSourceFailed;
        }
    }
    caldav::wipe(password);
    accounts->push_back(account);
    if (const std::string error = file.save(*accounts); !error.empty()) {
        err << "dorvane: " << error << '\n';
        return kSourceFailed;
    }
    out << "added the account " << account.name << " (" << account.url << "): " << calendars
        << (calendars == 1 ? " calendar" : " calendars") << " found; `dorvane sync " << account.name
        << "` fetches them\n";
    return kSuccess;
}

int listAccounts(const fs::path& accountsFile, std::ostream& out, std::ostream& err) {
    const auto accounts = loadAccounts(AccountsFile(accountsFile), err);
    if (!accounts) return kSourceFailed;
    for (const Account& account : *accounts) {
        out << account.name << '\t' << account.url << '\t' << account.user << '\t'
            << caldav::describePasswordSource(account) << '\t' << lastSync(account) << '\n';
    }
    return kSuccess;
}

int removeAccount(const std::string& name, const fs::path& accountsFile, std::ostream& out,
                  std::ostream& err) {
    const caldav::AccountChange change = caldav::removeAccount(name, accountsFile);
    if (!change.problem.empty()) {
        err << "dorvane: " << change.problem << '\n';
        return change.noSuchAccount ? kUsageError : kSourceFailed;
    }
    out << "removed the account " << name << '\n';
    return kSuccess;
}

int syncAccounts(const std::optional<std::string>& name, const fs::path& accountsFile,
                 std::chrono::seconds requestDeadline, std::ostream& out, std::ostream& err) {
    const auto accounts = loadAccounts(AccountsFile(accountsFile), err);
    if (!accounts) return kSourceFailed;
    if (name && std::none_of(accounts->begin(), accounts->end(),
                             [&](const Account& account) { return account.name == *name; })) {
        err << "dorvane: there is no account named " << *name << '\n';
        return kUsageError;
    }
    if (accounts->empty()) {
        err << "dorvane: there are no CalDAV accounts; add one with `dorvane accounts add`\n";
        return kUsageError;
    }
    caldav::SyncOptions options;
    options.requestDeadline = requestDeadline;
    int status = kSuccess;
    for (const Account& account : *accounts) {
        if (name && account.name != *name) continue;
        const auto result = caldav::syncAccount(account, caldav::mirrorRoot(), {}, options);
        if (!result.succeeded) {
            err << "dorvane: " << account.name << ": " << result.failure << '\n';
            status = kSourceFailed;
            continue;
        }
        out << account.name << ": " << result.calendars
            << (result.calendars == 1 ? " calendar" : " calendars") << ", " << result.counts.fetched
            << " fetched, " << result.counts.removed << " removed, " << result.totals.requests
            << " requests, " << result.totals.bytesReceived << " bytes received\n";
    }
    return status;
}

}  // namespace dorvane::cli
