#include "calendar/caldav/AccountChanges.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/PasswordSource.h"

namespace dorvane::caldav {

namespace fs = std::filesystem;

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
