#pragma once

#include <vector>

#include "calendar/CalendarStore.h"

namespace dorvane {

// Tells apart calendars that share a title, wherever they come from: each gets its origin
// ("Personal (ada on cal.example.org)", "Personal (/home/ada/cal/personal.ics)"); those that
// still share one get a number, in the order of their identifiers. Titles no other calendar
// bears, and the order of the calendars, stay as they are.
void makeTitlesDistinct(std::vector<StoreCalendar>& calendars);

}  // namespace dorvane
