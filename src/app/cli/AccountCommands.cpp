/*
 * Carries out the account commands: add, list, remove and sync. Each works on the accounts file it
 * is given, writes results to `out` and failures to `err`, and returns the exit status.
 * kUsageError answers a request that cannot be met as given, kSourceFailed a failure of the
 * accounts file, a password source or a server. Adding saves the account last, after the server
 * check; listing and syncing also use the status kept in each account's folder under the mirror
 * root.
 */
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
#include "output/Utf8.h"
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
    // Failure is judged by the problem text alone; callers stop on the empty result, so none of
    // them goes on to save over a file that did not load.
    if (!problem.empty()) {
        err << "dorvane: " << oneLineText(problem) << "; fix or move it first\n";
        return std::nullopt;
    }
    return accounts;
}

// Reads a password typed on the terminal without echoing it; none without a terminal.
std::optional<std::string> askPassword(const std::string& prompt) {
    // Piped input is never taken for a password; the caller sees no answer and reports the
    // original failure instead.
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    // Only echo is switched off, so line editing still works. TCSAFLUSH also drops what was typed
    // before the prompt, and the saved settings are put back after the read.
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << oneLineText(prompt) << std::flush;
    std::string password;
    // At end of input this leaves the password empty, which addAccount treats like no answer.
    std::getline(std::cin, password);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter that ended the password was not echoed, so the line is ended here.
    std::cerr << '\n';
    return password;
}

// A recorded failure wins over an earlier success: an account that once synced and has failed
// since shows as "failed: ...", without the time of the good sync.
std::string lastSync(const Account& account) {
    const auto status =
        caldav::AccountStatus::readFrom(caldav::accountFolder(caldav::mirrorRoot(), account.name));
    if (!status.lastFailure.empty()) return "failed: " + oneLineText(status.lastFailure);
    if (status.lastSuccess) return "synced " + caldav::localMinuteText(*status.lastSuccess);
    return "never synced";
}

// A scheme-less address is tried as https; a server that speaks plain http fails that with
// a TLS error that does not say what to do.
std::string schemeHint(const std::string& given, const caldav::SyncFailure& failure) {
    if (given.find("://") != std::string::npos ||
        failure.kind() != caldav::FailureKind::CannotConnect) {
        return {};
    }
    return " (the address has no scheme, so https was tried; for a server without TLS write " +
           caldav::withoutCredentials("http://" + given) +
           " and add --allow-http unless the server is this machine)";
}

}  // namespace

// The checks run from cheap to costly: the request itself, the accounts file, the password, then
// the server. Nothing is stored before the server check has passed, so a refusal up to that point
// leaves the accounts file as it was.
int addAccount(const AddAccountRequest& request, const fs::path& accountsFile, std::ostream& out,
               std::ostream& err) {
    if (const std::string problem = caldav::accountNameProblem(request.name); !problem.empty()) {
        err << "dorvane: " << problem << '\n';
        return kUsageError;
    }
    // Counts the password sources given. With --netrc and --secret-service the count is 2 and the
    // request is refused; with a user and no source it is 0 and refused too. No user and no source
    // passes, as an account without a login.
    const int sources = (request.passwordCommand ? 1 : 0) + (request.netrcFile ? 1 : 0) +
                        (request.secretService ? 1 : 0);
    if (sources > 1 || (sources == 0 && !request.user.empty())) {
        err << "dorvane: give exactly one of --password-command, --netrc and --secret-service\n";
        return kUsageError;
    }
    if (sources == 1 && request.user.empty()) {
        err << "dorvane: a password source needs --user\n";
        return kUsageError;
    }
    caldav::NewAccount added = caldav::newAccountAt(request.name, request.url);
    // A reference, not a copy: what is set on `account` below is part of `added` when
    // checkNewAccount gets it.
    Account& account = added.account;
    account.user = request.user;
    account.allowHttp = request.allowHttp;
    account.passwordSource = PasswordSourceKind::None;
    if (request.secretService) account.passwordSource = PasswordSourceKind::SecretService;
    if (request.passwordCommand) {
        account.passwordSource = PasswordSourceKind::Command;
        account.passwordCommand = *request.passwordCommand;
    } else if (request.netrcFile) {
        account.passwordSource = PasswordSourceKind::Netrc;
        // Stored as an absolute path, because a later sync may be started from another folder.
        account.netrcFile = absolutePath(*request.netrcFile).string();
    }
    if (request.caFile) account.caFile = absolutePath(*request.caFile).string();
    std::string problem;
    const auto address = caldav::accountAddress(account, problem);
    if (!address) {
        err << "dorvane: " << problem << '\n';
        return kUsageError;
    }
    // The saved address is the text of the parsed one, not what was typed.
    account.url = address->text();

    const AccountsFile file(accountsFile);
    auto accounts = loadAccounts(file, err);
    if (!accounts) return kSourceFailed;
    // Names are compared exactly, so case counts. Looking before the password step means a name
    // already taken leads to no prompt, no request and no password stored under it.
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
        // Only the secret service falls back to asking, since a typed password can be stored there
        // afterwards. For a command or a netrc file the failure is final.
        if (account.passwordSource == PasswordSourceKind::SecretService) {
            answer = askPassword("Password for " + account.user + " at " +
                                 caldav::shownAddress(account) + ": ");
        }
        // Covers a source that is not asked for, a missing terminal and an empty line alike; the
        // message gives the failure of the password source.
        if (!answer || answer->empty()) {
            err << "dorvane: cannot add the account " << account.name << ": "
                << oneLineText(caldav::shownFor(account, failure.what())) << '\n';
            return kSourceFailed;
        }
        password = std::move(*answer);
        typed = true;
    }
    caldav::AccountCheck found;
    try {
        found = caldav::checkNewAccount(added, password);
    } catch (const SyncFailure& failure) {
        caldav::wipe(password);
        err << "dorvane: cannot add the account " << account.name << ": "
            << oneLineText(failure.what()) << oneLineText(schemeHint(request.url, failure)) << '\n';
        return kSourceFailed;
    }
    // A typed password is stored only now that the server check has passed, so a mistyped one that
    // fails the check is not kept. An empty result means it was stored.
    if (typed) {
        const std::string stored = caldav::storeInSecretService(account.name, password);
        caldav::wipe(password);
        if (!stored.empty()) {
            err << "dorvane: cannot add the account " << account.name << ": " << stored << '\n';
            return kSourceFailed;
        }
    }
    caldav::wipe(password);
    // The whole list is written back, with the new account at its end.
    accounts->push_back(account);
    if (const std::string error = file.save(*accounts); !error.empty()) {
        err << "dorvane: " << error << '\n';
        return kSourceFailed;
    }
    if (account.kind == caldav::AccountKind::Web) {
        out << "added the published calendar " << account.name << " ("
            << caldav::shownAddress(account) << ")"
            << (found.calendarName.empty() ? std::string()
                                           : ": \"" + oneLineText(found.calendarName) + "\"")
            << "; `dorvane sync " << account.name << "` fetches it\n";
        return kSuccess;
    }
    out << "added the account " << account.name << " (" << account.url << "): " << found.calendars
        << (found.calendars == 1 ? " calendar" : " calendars") << " found; `dorvane sync "
        << account.name << "` fetches them\n";
    return kSuccess;
}

// No server is contacted: the last field comes from the status kept in the account's folder. An
// empty list prints nothing and still succeeds, whereas syncAccounts calls it a usage error.
int listAccounts(const fs::path& accountsFile, std::ostream& out, std::ostream& err) {
    const auto accounts = loadAccounts(AccountsFile(accountsFile), err);
    if (!accounts) return kSourceFailed;
    for (const Account& account : *accounts) {
        // The accounts file may have been edited by hand, and the last failure quotes a server:
        // each account stays one line of five fields.
        out << oneLineText(account.name) << '\t' << oneLineText(caldav::shownAddress(account))
            << '\t' << oneLineText(account.user) << '\t'
            << oneLineText(caldav::describePasswordSource(account)) << '\t' << lastSync(account)
            << '\n';
    }
    return kSuccess;
}

int removeAccount(const std::string& name, const fs::path& accountsFile, std::ostream& out,
                  std::ostream& err) {
    const caldav::AccountChange change = caldav::removeAccount(name, accountsFile);
    if (!change.problem.empty()) {
        err << "dorvane: " << change.problem << '\n';
        // An unknown name is the caller's mistake; any other problem counts as a failed source.
        return change.noSuchAccount ? kUsageError : kSourceFailed;
    }
    out << "removed the account " << name << '\n';
    return kSuccess;
}

int syncAccounts(const std::optional<std::string>& name, const fs::path& accountsFile,
                 std::chrono::seconds requestDeadline, std::ostream& out, std::ostream& err) {
    const auto accounts = loadAccounts(AccountsFile(accountsFile), err);
    if (!accounts) return kSourceFailed;
    // This comes before the test for an empty list, so a name given when there are no accounts is
    // reported as unknown.
    if (name && std::none_of(accounts->begin(), accounts->end(),
                             [&](const Account& account) { return account.name == *name; })) {
        err << "dorvane: there is no account named " << *name << '\n';
        return kUsageError;
    }
    if (accounts->empty()) {
        err << "dorvane: there are no accounts; add a CalDAV account or a published calendar "
               "with `dorvane accounts add`\n";
        return kUsageError;
    }
    caldav::SyncOptions options;
    options.requestDeadline = requestDeadline;
    int status = kSuccess;
    for (const Account& account : *accounts) {
        if (name && account.name != *name) continue;
        const auto result = caldav::syncAccount(account, caldav::mirrorRoot(), {}, options);
        // The message is built from the status in the account's folder, read after syncAccount has
        // returned, not from `result`.
        if (!result.succeeded) {
            // The line says, too, when the copy that is still listed was fetched.
            err << "dorvane: "
                << oneLineText(caldav::AccountStatus::readFrom(
                                   caldav::accountFolder(caldav::mirrorRoot(), account.name))
                                   .failureLine(account.name))
                << '\n';
            // One failure does not stop the rest, and no later success resets the status. If the
            // second of three accounts fails, the first and third still print their counts and the
            // command returns kSourceFailed.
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
