#include "calendar/caldav/Account.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/SettingsStore.h"
#include "platform/SmallFile.h"

namespace dorvane::caldav {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Far more than any list of accounts takes.
constexpr std::size_t kMaxAccountsFileBytes = 1 << 20;

const char* kindName(PasswordSourceKind kind) {
    switch (kind) {
        case PasswordSourceKind::Command:
            return "command";
        case PasswordSourceKind::Netrc:
            return "netrc";
        case PasswordSourceKind::SecretService:
            return "secret-service";
        case PasswordSourceKind::None:
            return "none";
    }
    return "secret-service";
}

std::optional<PasswordSourceKind> kindNamed(const std::string& name) {
    for (auto kind : {PasswordSourceKind::Command, PasswordSourceKind::Netrc,
                      PasswordSourceKind::SecretService, PasswordSourceKind::None}) {
        if (name == kindName(kind)) return kind;
    }
    return std::nullopt;
}

}  // namespace

std::string accountNameProblem(const std::string& name) {
    if (name.empty()) return "an account name cannot be empty";
    if (name.size() > 64) return "the account name \"" + name + "\" is longer than 64 characters";
    if (name.front() == '.' || name.front() == '-') {
        return "the account name \"" + name + "\" cannot start with '" + name.front() + "'";
    }
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!allowed) {
            return "the account name \"" + name +
                   "\" may hold only letters, digits, '.', '_' and '-'";
        }
    }
    return {};
}

std::optional<WebAddress> accountAddress(const Account& account, std::string& problem) {
    std::string error;
    auto address = WebAddress::parse(subscriptionAsHttps(account.url), &error);
    if (!address) {
        problem = "the address \"" + shownFor(account, withoutCredentials(account.url)) +
                  "\" cannot be used: " + error;
        return std::nullopt;
    }
    return address;
}

std::string describePasswordSource(const Account& account) {
    switch (account.passwordSource) {
        case PasswordSourceKind::Command:
            return "password command";
        case PasswordSourceKind::Netrc:
            return "netrc " + account.netrcFile;
        case PasswordSourceKind::SecretService:
            return "secret service";
        case PasswordSourceKind::None:
            return "no password";
    }
    return {};
}

std::string subscriptionAsHttps(const std::string& text) {
    for (const std::string_view scheme : {"webcal://", "webcals://"}) {
        if (text.size() < scheme.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(text[i])) == scheme[i];
        }
        if (same) return "https://" + text.substr(scheme.size());
    }
    return text;
}

std::string shownAddress(const Account& account) {
    return shownFor(account, withoutCredentials(subscriptionAsHttps(account.url)));
}

std::string shownFor(const Account& account, const std::string& message) {
    return account.kind == AccountKind::Web ? withHostsOnly(message) : message;
}

AccountsFile::AccountsFile(fs::path file) : m_file(std::move(file)) {}

std::vector<Account> AccountsFile::load(std::string& problem) const {
    // Anything but a missing file or a small regular one that reads is a problem, so that a
    // file that could not be read is never replaced by a list without its accounts.
    const SmallFile file = readSmallFile(m_file, kMaxAccountsFileBytes);
    if (file.outcome == SmallFile::Outcome::Missing) return {};
    if (file.outcome != SmallFile::Outcome::Read) {
        problem = "the accounts file " + m_file.string() + " cannot be read: " + file.problem;
        return {};
    }
    const json data = json::parse(file.text, nullptr, false);
    const auto list = data.is_object() ? data.find("accounts") : data.end();
    if (!data.is_object() || list == data.end() || !list->is_array()) {
        problem = "the accounts file " + m_file.string() +
                  " cannot be read: it is not a JSON "
                  "object with an \"accounts\" list";
        return {};
    }
    std::vector<Account> accounts;
    for (const json& item : *list) {
        auto textOf = [&](const char* key) {
            auto it = item.is_object() ? item.find(key) : item.end();
            return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        Account account;
        account.name = textOf("name");
        account.url = withoutCredentials(textOf("url"));
        account.user = textOf("user");
        const auto kind = kindNamed(textOf("passwordSource"));
        account.passwordCommand = textOf("passwordCommand");
        account.netrcFile = textOf("netrcFile");
        account.caFile = textOf("caFile");
        account.kind = textOf("kind") == "web" ? AccountKind::Web : AccountKind::CalDav;
        const auto allowHttp = item.is_object() ? item.find("allowHttp") : item.end();
        account.allowHttp =
            allowHttp != item.end() && allowHttp->is_boolean() && allowHttp->get<bool>();
        if (!accountNameProblem(account.name).empty() || !kind) {
            problem = "the accounts file " + m_file.string() +
                      " holds an account that cannot be "
                      "read (name \"" +
                      account.name + "\"); it is left out";
            continue;
        }
        account.passwordSource = *kind;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

std::string AccountsFile::save(const std::vector<Account>& accounts) const {
    json list = json::array();
    for (const Account& account : accounts) {
        json item = {{"name", account.name},
                     {"url", withoutCredentials(account.url)},
                     {"user", account.user},
                     {"passwordSource", kindName(account.passwordSource)}};
        if (!account.passwordCommand.empty()) item["passwordCommand"] = account.passwordCommand;
        if (!account.netrcFile.empty()) item["netrcFile"] = account.netrcFile;
        if (!account.caFile.empty()) item["caFile"] = account.caFile;
        if (account.kind == AccountKind::Web) item["kind"] = "web";
        if (account.allowHttp) item["allowHttp"] = true;
        list.push_back(std::move(item));
    }
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    const std::string error = writeFileAtomically(
        m_file, json{{"accounts", list}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
        0600);
    return error.empty() ? error
                         : "cannot write the accounts file " + m_file.string() + ": " + error;
}

}  // namespace dorvane::caldav
