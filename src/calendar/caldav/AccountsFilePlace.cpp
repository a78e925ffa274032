#include "calendar/caldav/Account.h"
#include "platform/SettingsStore.h"

// Where the accounts file lies: known without loading the CalDAV module.
namespace dorvane::caldav {

namespace fs = std::filesystem;

fs::path AccountsFile::defaultPath() { return besideSettings(SettingsStore::defaultPath()); }

fs::path AccountsFile::besideSettings(const fs::path& settingsFile) {
    return settingsFile.parent_path() / "accounts.json";
}

}  // namespace dorvane::caldav
