#pragma once

#include <string>

#include "calendar/caldav/Account.h"

namespace dorvane::caldav {

// The password of `account` from its source: the first output line of its password command,
// its netrc file (only when readable by its owner alone), or the secret service. Blocks (a
// command may ask for a passphrase; a locked keyring may take seconds): never call it on the
// GUI thread. Throws SyncFailure (kind Password) saying what failed; the password is never part
// of a message.
std::string passwordFor(const Account& account);

// The first output line of `command`, run by /bin/sh with no input; throws SyncFailure.
std::string passwordFromCommand(const std::string& command);

// The password of the first netrc entry for `host` (and `user`, when the entry names a login),
// else of its `default` entry. Refuses a file that others may read or that is not the user's.
std::string passwordFromNetrc(const std::string& file, const std::string& host,
                              const std::string& user);

// The secret service's password of the account `accountName`; throws SyncFailure when there
// is none or the service cannot be reached.
std::string passwordFromSecretService(const std::string& accountName);
// Stores `password` for `accountName` in the secret service; empty on success, else why not.
std::string storeInSecretService(const std::string& accountName, const std::string& password);
// Removes the stored password of `accountName`, if any.
void clearFromSecretService(const std::string& accountName);

// Overwrites the characters of `secret` before it is released.
void wipe(std::string& secret);

}  // namespace dorvane::caldav
