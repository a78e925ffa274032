#include "app/cli/CalendarsCommand.h"

#include <ostream>

#include "app/cli/CommandLine.h"
#include "app/cli/CommonOptions.h"
#include "calendar/IcsCalendarStore.h"
#include "platform/SettingsStore.h"

namespace dorvane::cli {

int runCalendarsCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    std::string error;
    const std::optional<CommonOptions> options = parseCommonOptions(args, error);
    if (!options) {
        err << "dorvane calendars: " << error << " (see dorvane --help)\n";
        return kUsageError;
    }
    const auto settings = openSettings(*options, err);
    const auto store = openCalendarStore(*options, *settings);
    store->readAllSources();
    for (const StoreCalendar& calendar : store->calendarsForEntityType())
        out << calendar.title << '\t' << calendar.calendarIdentifier << '\n';
    const auto problems = store->problems();
    for (const SourceProblem& problem : problems) err << "dorvane: " << problem.describe() << '\n';
    return problems.empty() ? kSuccess : kSourceFailed;
}

}  // namespace dorvane::cli
