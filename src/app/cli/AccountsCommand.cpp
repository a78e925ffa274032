#include "app/cli/AccountsCommand.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "app/cli/AccountCommandsModule.h"
#include "app/cli/CommonOptions.h"
#include "calendar/caldav/Account.h"
#include "calendar/caldav/CalDavModule.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/SharedModule.h"

namespace dorvane::cli {

namespace fs = std::filesystem;

namespace {

// The account commands, from the CalDAV module; none, after saying why, when it cannot be loaded.
const AccountCommandFunctions* commands(std::ostream& err) {
    std::string error;
    const auto* functions = moduleFunctions<AccountCommandFunctions>(caldav::kCalDavModule,
                                                                     kAccountCommandsEntry, error);
    if (!functions) err << "dorvane: the CalDAV accounts cannot be used: " << error << '\n';
    return functions;
}

std::filesystem::path accountsFile(const Invocation& invocation) {
    return accountsFileFor(invocation.window.common.settingsFile);
}

void addAddCommand(CLI::App& accounts, Invocation& invocation) {
    CLI::App& add =
        addCommand(accounts, "add",
                   "add a CalDAV account or a published calendar (webcal or https address of an "
                   ".ics); what is at the address is asked first",
                   invocation);
    auto request = std::make_shared<AddAccountRequest>();
    add.add_option("NAME", request->name, "the account's name (letters, digits, . _ -)")
        ->required();
    addValueOption(add, "--url", "URL",
                   "the server's or the calendar's address (https or webcal; plain http only to "
                   "this machine, unless --allow-http)",
                   [request](const std::string& url) { request->url = url; })
        ->required();
    addValueOption(add, "--user", "USER",
                   "the user name on the server (a published calendar may need none)",
                   [request](const std::string& user) { request->user = user; });
    CLI::Option* command = addValueOption(
        add, "--password-command", "CMD", "a command whose first output line is the password",
        [request](const std::string& text) { request->passwordCommand = text; });
    CLI::Option* netrc =
        addValueOption(add, "--netrc", "FILE", "a netrc file (mode 0600) holding the password",
                       [request](const std::string& file) { request->netrcFile = file; });
    CLI::Option* secretService = add.add_flag("--secret-service", request->secretService,
                                              "the password is kept in the secret service");
    command->excludes(netrc)->excludes(secretService);
    netrc->excludes(secretService);
    addValueOption(add, "--ca-file", "FILE", "also trust the CAs of this file (PEM)",
                   [request](const std::string& file) { request->caFile = file; });
    add.add_flag("--allow-http", request->allowHttp,
                 "accept plain http to this server although it is not localhost: what crosses "
                 "the network, the password too, can be read and changed on the way");
    whenChosen(add, invocation, [&invocation, request](std::ostream& out, std::ostream& err) {
        const auto* run = commands(err);
        return run ? run->add(*request, accountsFile(invocation), out, err) : 1;
    });
}

}  // namespace

void addAccountsCommands(CLI::App& root, Invocation& invocation) {
    CLI::App& accounts =
        addCommand(root, "accounts", "add, list or remove CalDAV accounts and published calendars",
                   invocation);
    accounts.require_subcommand(1);
    addAddCommand(accounts, invocation);

    CLI::App& list = addCommand(accounts, "list",
                                "print each account: name, address, user, "
                                "password source and last sync",
                                invocation);
    whenChosen(list, invocation, [&invocation](std::ostream& out, std::ostream& err) {
        const auto* run = commands(err);
        return run ? run->list(accountsFile(invocation), out, err) : 1;
    });

    CLI::App& remove =
        addCommand(accounts, "remove", "forget an account, its local copy and its stored password",
                   invocation);
    auto removed = std::make_shared<std::string>();
    remove.add_option("NAME", *removed, "the account's name")->required();
    whenChosen(remove, invocation, [&invocation, removed](std::ostream& out, std::ostream& err) {
        const auto* run = commands(err);
        return run ? run->remove(*removed, accountsFile(invocation), out, err) : 1;
    });

    CLI::App& sync =
        addCommand(root, "sync",
                   "fetch what changed on the servers of every account and published calendar "
                   "(or of NAME)",
                   invocation);
    auto syncName = std::make_shared<std::string>();
    sync.add_option("NAME", *syncName, "the account's name");
    whenChosen(sync, invocation, [&invocation, syncName](std::ostream& out, std::ostream& err) {
        const auto* run = commands(err);
        if (!run) return 1;
        const auto settings = openSettings(invocation.window.common, err, false);
        return run->sync(syncName->empty() ? std::nullopt : std::optional(*syncName),
                         accountsFile(invocation), syncRequestDeadline(*settings), out, err);
    });
}

std::chrono::seconds syncRequestDeadline(const SettingsStore& settings) {
    const std::int64_t seconds = settings.integerForKey(keys::SyncRequestDeadline);
    // A value that is no length of time is reported with the other unusable settings.
    return seconds > 0 && seconds <= 24 * 3600 ? std::chrono::seconds(seconds)
                                               : std::chrono::seconds(60);
}

fs::path accountsFileFor(const std::optional<fs::path>& settingsFile) {
    if (settingsFile) return caldav::AccountsFile::besideSettings(absolutePath(*settingsFile));
    return caldav::AccountsFile::defaultPath();
}

fs::path absolutePath(const fs::path& path) {
    std::error_code ec;
    const fs::path result = fs::absolute(path, ec);
    return ec ? path : result.lexically_normal();
}

}  // namespace dorvane::cli
