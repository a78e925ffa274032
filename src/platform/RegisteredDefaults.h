#pragma once

#include <map>
#include <string>

#include "platform/SettingsStore.h"

namespace dorvane {

// The defaults registered at every start: every setting but the two colours, CurrentLocations
// and CalendarSources. Both dates are `moment`, the time of registration.
std::map<std::string, SettingValue> registeredDefaults(TimePoint moment);

// Registers registeredDefaults(now) with `store`.
void registerDefaults(SettingsStore& store);

}  // namespace dorvane
