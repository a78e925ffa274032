#include "calendar/caldav/AccountChanges.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/CalDavCalendarStore.h"
#include "calendar/caldav/PasswordSource.h"

namespace dorvane::caldav {

namespace fs = std::filesystem;

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
NewAccount newAccountAt(std::string name, const std::string& typedAddress) {
    NewAccount result;
    result.account.name = std::move(name);
    const std::string given = subscriptionAsHttps(typedAddress);
    result.knownPublished = given != typedAddress;
    result.account.url = withoutCredentials(given);
    // Anything past the server's root may carry a secret.
    const auto address = WebAddress::parse(result.account.url);
    const bool maySecret = !address || address->path != "/" || !address->query.empty();
    result.account.kind =
        result.knownPublished || maySecret ? AccountKind::Web : AccountKind::CalDav;
    return result;
}

AccountCheck checkNewAccount(NewAccount& account, const std::string& password) {
    Account asked = account.account;
    if (!account.knownPublished) asked.kind = AccountKind::CalDav;
    try {
        AccountCheck found = checkAnyAccount(asked, password);
        account.account.kind = found.kind;
        return found;
    } catch (const SyncFailure& failure) {
        if (failure.kind() == FailureKind::Unauthorized && account.account.user.empty()) {
            throw SyncFailure(failure.kind(),
                              shownAddress(account.account) +
                                  " asks for a login (401): give the user name and where its "
                                  "password comes from");
        }
        throw SyncFailure(failure.kind(), shownFor(account.account, failure.what()));
    }
}

AccountChange removeAccount(const std::string& name, const fs::path& accountsFile) {
    const AccountsFile file(accountsFile);
    std::string problem;
    std::vector<Account> accounts = file.load(problem);
    if (!problem.empty()) return {problem + "; fix or move it first"};
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&](const Account& account) { return account.name == name; });
    if (found == accounts.end()) return {"there is no account named " + name, true};
    const Account removed = *found;
    accounts.erase(found);
    if (std::string error = file.save(accounts); !error.empty()) return {std::move(error)};
    // The name was checked when the account was added: it is one folder under the root.
    if (accountNameProblem(removed.name).empty()) {
        std::error_code ec;
        fs::remove_all(accountFolder(mirrorRoot(), removed.name), ec);
    }
    if (removed.passwordSource == PasswordSourceKind::SecretService) {
        clearFromSecretService(removed.name);
    }
    return {};
}

AccountChange replaceCheckedAccount(const Account& account, const std::string& password,
                                    const fs::path& accountsFile) {
    const AccountsFile file(accountsFile);
    std::string problem;
    std::vector<Account> accounts = file.load(problem);
    if (!problem.empty()) return {problem + "; fix or move it first"};
    const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const Account& known) {
        return known.name == account.name;
    });
    if (found == accounts.end()) return {"there is no account named " + account.name, true};
    if (account.passwordSource == PasswordSourceKind::SecretService) {
        if (std::string stored = storeInSecretService(account.name, password); !stored.empty()) {
            return {std::move(stored)};
        }
    }
    const bool keptInSecretService = found->passwordSource == PasswordSourceKind::SecretService;
    *found = account;
    if (std::string error = file.save(accounts); !error.empty()) return {std::move(error)};
    // A password the account no longer takes from the secret service is not left there.
    if (keptInSecretService && account.passwordSource != PasswordSourceKind::SecretService) {
        clearFromSecretService(account.name);
    }
    return {};
}

std::string accountOfCalendar(const std::string& calendarIdentifier) {
    for (const std::string_view prefix :
         {CalDavCalendarStore::identifierPrefix, CalDavCalendarStore::webIdentifierPrefix}) {
        if (!calendarIdentifier.starts_with(prefix)) continue;
        // Account names hold no ':' (accountNameProblem).
        const std::string rest = calendarIdentifier.substr(prefix.size());
        return rest.substr(0, rest.find(':'));
    }
    return {};
}

AccountChange addCheckedAccount(const Account& account, const std::string& password,
                                const fs::path& accountsFile) {
    const AccountsFile file(accountsFile);
    std::string problem;
    std::vector<Account> accounts = file.load(problem);
    if (!problem.empty()) return {problem + "; fix or move it first"};
    for (const Account& known : accounts) {
        if (known.name == account.name)
            return {"there is already an account named " + account.name};
    }
    if (account.passwordSource == PasswordSourceKind::SecretService) {
        if (std::string stored = storeInSecretService(account.name, password); !stored.empty()) {
            return {std::move(stored)};
        }
    }
    accounts.push_back(account);
    return {file.save(accounts)};
}

}  // namespace dorvane::caldav
