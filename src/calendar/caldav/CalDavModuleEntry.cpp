#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/CalDavCalendarStore.h"
#include "calendar/caldav/CalDavModule.h"

namespace {

using namespace dorvane;
using namespace dorvane::caldav;

CalendarStore* openStore(const std::filesystem::path& accountsFile,
                         std::vector<std::string>& notices) {
    std::string problem;
    auto accounts = AccountsFile(accountsFile).load(problem);
    if (!problem.empty()) notices.push_back(std::move(problem));
    if (accounts.empty()) return nullptr;
    return new CalDavCalendarStore(std::move(accounts), mirrorRoot());
}

std::vector<std::string> failedSyncs(const std::filesystem::path& accountsFile) {
    std::string problem;  // an unreadable accounts file is the store's notice
    return failedSyncLines(AccountsFile(accountsFile).load(problem), mirrorRoot());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const CalDavStoreFunctions*
dorvane_caldav_store() {
    static const CalDavStoreFunctions functions{&openStore, &failedSyncs};
    return &functions;
}
