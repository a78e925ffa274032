#include "calendar/DistinctTitles.h"

#include <algorithm>
#include <map>
#include <string>

namespace dorvane {

void makeTitlesDistinct(std::vector<StoreCalendar>& calendars) {
    auto bearers = [&calendars] {
        std::map<std::string, int> count;
        for (const StoreCalendar& calendar : calendars) ++count[calendar.title];
        return count;
    };
    const std::map<std::string, int> shared = bearers();
    for (StoreCalendar& calendar : calendars) {
        if (shared.at(calendar.title) > 1 && !calendar.origin.empty()) {
            calendar.title += " (" + calendar.origin + ")";
        }
    }
    const std::map<std::string, int> stillShared = bearers();
    std::vector<StoreCalendar*> byIdentifier;
    byIdentifier.reserve(calendars.size());
    for (StoreCalendar& calendar : calendars) {
        if (stillShared.at(calendar.title) > 1) byIdentifier.push_back(&calendar);
    }
    std::stable_sort(byIdentifier.begin(), byIdentifier.end(),
                     [](const StoreCalendar* a, const StoreCalendar* b) {
                         return a->calendarIdentifier < b->calendarIdentifier;
                     });
    std::map<std::string, int> seen;
    for (StoreCalendar* calendar : byIdentifier) {
        const int number = ++seen[calendar->title];
        if (number > 1) calendar->title += " " + std::to_string(number);
    }
}

}  // namespace dorvane
