// Times and transfer sizes of syncing a CalDAV account of 1,000 events from a private Radicale:
// the first sync and a three-month list, a second sync with nothing changed, and a sync after
// one change. Prints one line per step.

#include <chrono>
#include <cstdio>
#include <functional>

#include "caldav/RadicaleServer.h"
#include "calendar/caldav/AccountSync.h"
#include "calendar/caldav/CalDavCalendarStore.h"

using namespace dorvane;
using namespace dorvane::caldav;

namespace {

// Runs the step once and gives its wall time in seconds. The steady clock keeps a change of the
// system time out of the figure. The step returns nothing, so its results leave through variables
// captured by reference.
double secondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The start of an event as a UTC date-time in iCalendar form: index 0 gives 20270101T000000Z, and
// index 500, 4,000 hours later, gives 20270616T160000Z.
std::string startOf(int index) {
    // Every 8 hours from 2027-01-01: 1,000 events cover about 11 months.
    const std::time_t moment = 1798761600 + static_cast<std::time_t>(index) * 8 * 3600;
    // The text takes 16 characters and its terminating null, so 20 bytes hold it.
    char text[20];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", std::gmtime(&moment));
    return text;
}

// A failed sync only adds its reason to the line: the run goes on and main still returns 0, so
// look for FAILED in the output.
void report(const char* step, double seconds, const AccountSyncResult& result) {
    std::printf(
        "%-32s %7.3f s  %4d requests  %9llu bytes received (%llu body bytes decoded)  "
        "%4d fetched  %d removed%s\n",
        step, seconds, result.totals.requests,
        static_cast<unsigned long long>(result.totals.bytesReceived),
        static_cast<unsigned long long>(result.totals.bodyBytes), result.counts.fetched,
        result.counts.removed, result.succeeded ? "" : ("  FAILED: " + result.failure).c_str());
}

}  // namespace

int main() {
    test::RadicaleServer server;
    server.makeCalendar("/ada/bench/", "Bench");
    const double seeding = secondsOf([&] {
        for (int i = 0; i < 1000; ++i) {
            server.put(
                "/ada/bench/event-" + std::to_string(i) + ".ics",
                test::eventObject("event-" + std::to_string(i), "Event number " + std::to_string(i),
                                  startOf(i), "LOCATION:Room " + std::to_string(i % 17) + "\r\n"));
        }
    });
    std::printf("seeded 1,000 events by PUT in %.1f s\n", seeding);

    test::TemporaryFolder folder;
    test::writeFile(folder / "password", test::RadicaleServer::password);
    Account account;
    account.name = "bench";
    account.url = server.root();
    account.user = test::RadicaleServer::user;
    account.passwordSource = PasswordSourceKind::Command;
    account.passwordCommand = "cat '" + (folder / "password").string() + "'";
    // The first three syncs share this folder. The second and third measure incremental work only
    // because the first has filled it, so their order matters.
    const auto root = folder / "cache";

    AccountSyncResult result;
    std::size_t listed = 0;
    double syncing = 0;
    const double first = secondsOf([&] {
        // Timed inside the outer step, so the outer figure less this one is the cost of opening
        // the store and listing.
        syncing = secondsOf([&] { result = syncAccount(account, root); });
        CalDavCalendarStore store({account}, root);
        // The range is 90 days with three starts a day: events 0 to 269 start in it.
        listed = store
                     .eventsMatchingPredicate(store.predicateForEvents(
                         test::at("2027-01-01T00:00:00Z"), test::at("2027-04-01T00:00:00Z"),
                         store.calendarsForEntityType()))
                     .size();
    });
    report("first sync + 3-month list", first, result);
    std::printf("%-32s %zu events listed; the sync took %.3f s of it\n", "", listed, syncing);

    const double second = secondsOf([&] { result = syncAccount(account, root); });
    report("second sync, nothing changed", second, result);

    // The same path as in the seeding, so the event is replaced and the count stays at 1,000. Its
    // start moves eight hours, to 20270617T000000Z.
    server.put("/ada/bench/event-500.ics",
               test::eventObject("event-500", "Event number 500, moved", startOf(501)));
    const double third = secondsOf([&] { result = syncAccount(account, root); });
    report("sync after one change", third, result);

    // The same first sync again into an empty mirror: the server has warmed its caches.
    const double again = secondsOf([&] { result = syncAccount(account, folder / "cache2"); });
    // No list is made in this step, so compare it with the sync time printed under the first step,
    // not with that step's total.
    report("first sync, server warmed up", again, result);
    return 0;
}
