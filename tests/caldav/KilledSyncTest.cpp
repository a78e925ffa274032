#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "caldav/RadicaleServer.h"
#include "calendar/caldav/AccountStatus.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/CalDavCalendarStore.h"
#include "calendar/caldav/CalendarMirror.h"

namespace dorvane::caldav {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using Summaries = std::vector<std::string>;

class KilledSync : public ::testing::Test {
protected:
    KilledSync() {
        server.makeCalendar("/ada/work/", "Work");
        for (const char* name : {"a1", "a2", "a3", "a4"}) put(name, std::string("A ") + name);
        test::writeFile(folder / "password", RadicaleServer::password);
        account.name = "work";
        account.url = server.root();
        account.user = RadicaleServer::user;
        account.passwordSource = PasswordSourceKind::Command;
        account.passwordCommand = "cat '" + (folder / "password").string() + "'";
    }

    void put(const std::string& name, const std::string& summary) {
        server.put("/ada/work/" + name + ".ics",
                   test::eventObject(name, summary, "20270110T090000Z"));
    }

    // The summaries the calendar store lists from the copy under `root`, sorted.
    Summaries listed(const fs::path& root) {
        CalDavCalendarStore store({account}, root);
        const auto calendars = store.calendarsForEntityType();
        Summaries summaries;
        for (const StoreEvent& event : store.eventsMatchingPredicate(store.predicateForEvents(
                 test::at("2027-01-01T00:00:00Z"), test::at("2027-02-01T00:00:00Z"), calendars))) {
            summaries.push_back(event.title);
        }
        std::sort(summaries.begin(), summaries.end());
        return summaries;
    }

    // Syncs under `root` in a child process killed at its mirror step `step`; whether it was.
    bool syncKilledAt(const fs::path& root, int step) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("DORVANE_KILL_AT_MIRROR_STEP", std::to_string(step).c_str(), 1);
            syncAccount(account, root);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Every file of the calendar's copy belongs to it: the live generation (each of its events
    // recorded, each record with its file), the one before it, the pointer and the lock.
    void expectNothingUnaccounted(const fs::path& root) {
        const fs::path calendarFolder =
            accountFolder(root, account.name) / CalendarMirror::folderNameFor("/ada/work/");
        const auto live = CalendarMirror::liveIn(calendarFolder);
        ASSERT_TRUE(live);
        std::set<std::string> recorded, present;
        for (const auto& [path, resource] : live->state.resources) recorded.insert(resource.file);
        for (const auto& entry : fs::directory_iterator(live->files)) {
            if (entry.path().extension() == ".ics") present.insert(entry.path().filename());
        }
        EXPECT_EQ(present, recorded);
        int generations = 0;
        for (const auto& entry : fs::directory_iterator(calendarFolder)) {
            const std::string name = entry.path().filename();
            if (entry.is_directory()) {
                ++generations;
            } else {
                EXPECT_TRUE(name == CalendarMirror::pointerFileName || name == ".lock") << name;
            }
        }
        EXPECT_LE(generations, 2);
    }

    RadicaleServer server;
    test::TemporaryFolder folder;
    Account account;
};

// From A (a1 to a4) to B (a1 and a2 deleted, a3 changed, b5 and b6 added), killed at each step
// in turn. Then the server deletes b5, which the killed sync may have fetched: the next sync must
// not keep it.
TEST_F(KilledSync, LeavesTheOldCopyOrTheNewAndTheNextSyncReconciles) {
    const fs::path seed = folder / "seed";
    ASSERT_TRUE(syncAccount(account, seed).succeeded);
    const Summaries a = {"A a1", "A a2", "A a3", "A a4"};
    ASSERT_EQ(listed(seed), a);

    server.remove("/ada/work/a1.ics");
    server.remove("/ada/work/a2.ics");
    put("a3", "B a3");
    put("b5", "B b5");
    put("b6", "B b6");
    const Summaries b = {"A a4", "B a3", "B b5", "B b6"};
    const Summaries bWithoutB5 = {"A a4", "B a3", "B b6"};

    for (int step = 1;; ++step) {
        ASSERT_LT(step, 60) << "the sync never ended";
        const fs::path root = folder / ("run" + std::to_string(step));
        fs::copy(seed, root, fs::copy_options::recursive);
        const bool killed = syncKilledAt(root, step);
        const Summaries seen = listed(root);
        EXPECT_TRUE(seen == a || seen == b)
            << "killed at step " << step << ", the copy lists " << ::testing::PrintToString(seen);
        if (!killed) {
            EXPECT_EQ(seen, b);
            expectNothingUnaccounted(root);
            break;
        }
        server.remove("/ada/work/b5.ics");
        const AccountSyncResult next = syncAccount(account, root);
        EXPECT_TRUE(next.succeeded) << next.failure;
        EXPECT_EQ(listed(root), bWithoutB5) << "after the sync killed at step " << step;
        expectNothingUnaccounted(root);
        put("b5", "B b5");
        fs::remove_all(root);
    }
}

}  // namespace
}  // namespace dorvane::caldav
