#pragma once

#include <map>
#include <string>

#include "platform/SettingsStore.h"

namespace dorvane {

// The defaults registered at every start: every setting but the two colours, CurrentLocations
// and CalendarSources. Both dates are `moment`, the time of registration.
std::map<std::string, SettingValue> registeredDefaults(TimePoint moment);

// The numbers some number settings may hold (a font size from 1 to 1000 points, a list's length
// up to 1200 months): a value outside reads as the default. Settings whose other values have a
// meaning of their own (a date style, a clipboard form) have none.
std::map<std::string, SettingsStore::IntegerRange> registeredRanges();

// Registers registeredDefaults(now) and registeredRanges() with `store`.
void registerDefaults(SettingsStore& store);

}  // namespace dorvane
