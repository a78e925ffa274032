#include "app/cli/AccountCommandsModule.h"

extern "C" __attribute__((visibility("default"))) const dorvane::cli::AccountCommandFunctions*
dorvane_account_commands() {
    using namespace dorvane::cli;
    static const AccountCommandFunctions functions{&addAccount, &listAccounts, &removeAccount,
                                                   &syncAccounts};
    return &functions;
}
