#include "app/cli/CalendarsCommand.h"

#include <ostream>

#include "app/cli/CommonOptions.h"
#include "app/cli/NoCalendarHelp.h"
#include "calendar/CombinedCalendarStore.h"
#include "output/Utf8.h"
#include "platform/SettingsStore.h"

namespace dorvane::cli {
namespace {

int listCalendars(const CommonOptions& options, std::ostream& out, std::ostream& err) {
    const auto settings = openSettings(options, err, /*fontsAreUsed=*/false);
    const auto store = openCalendarStore(options, *settings);
    store->readAllSources();
    for (const std::string& notice : store->notices())
        err << "dorvane: " << oneLineText(notice) << '\n';
    reportFailedSyncs(options, err);
    // Titles come from files and servers: each calendar stays one line of three fields.
    const std::vector<StoreCalendar> calendars = store->calendarsForEntityType();
    for (const StoreCalendar& calendar : calendars)
        out << oneLineText(calendar.title) << '\t' << oneLineText(calendar.calendarIdentifier)
            << '\t' << calendar.kind << '\n';
    const auto problems = store->problems();
    for (const SourceProblem& problem : problems)
        err << "dorvane: " << oneLineText(problem.describe()) << '\n';
    if (calendars.empty()) writeNoCalendarHelp(options, *settings, *store, err);
    return problems.empty() ? kSuccess : kSourceFailed;
}

}  // namespace

void addCalendarsCommand(CLI::App& root, Invocation& invocation) {
    CLI::App& command =
        addCommand(root, "calendars",
                   "print each calendar's title and identifier, separated by a tab", invocation);
    whenChosen(command, invocation, [&invocation](std::ostream& out, std::ostream& err) {
        return listCalendars(invocation.window.common, out, err);
    });
}

}  // namespace dorvane::cli
