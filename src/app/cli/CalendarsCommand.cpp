#include "app/cli/CalendarsCommand.h"

#include <algorithm>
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
    for (const std::string& notice : store->notices()) err << "dorvane: " << notice << '\n';
    reportFailedSyncs(options, err);
    // Titles come from files and servers: no control character reaches the terminal, and each
    // calendar stays one line of three fields.
    auto field = [](const std::string& text) {
        std::string shown = displayText(text);
        std::replace_if(
            shown.begin(), shown.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
        return shown;
    };
    const std::vector<StoreCalendar> calendars = store->calendarsForEntityType();
    for (const StoreCalendar& calendar : calendars)
        out << field(calendar.title) << '\t' << field(calendar.calendarIdentifier) << '\t'
            << calendar.kind << '\n';
    const auto problems = store->problems();
    for (const SourceProblem& problem : problems) err << "dorvane: " << problem.describe() << '\n';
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
