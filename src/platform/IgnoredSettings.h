#pragma once

#include <string>
#include <vector>

#include "platform/SettingsStore.h"

namespace dorvane {

// One message for each setting whose stored value has a shape no reader can use, so the value is
// ignored: a value of another type than the setting's (a text where a number belongs), a number
// outside its range (a font size of -5, a date style outside its choices), a colour that is not
// colour data, a font that is not installed. Each names the setting, its value as the file
// holds it (control characters escaped) and what is used instead. Empty when every setting is
// usable. Fonts are checked only when `fontsAreUsed`: what has no fonts (a plain list, the
// calendars) ignores none, and checking loads the system's font configuration.
std::vector<std::string> ignoredSettingMessages(const SettingsStore& settings,
                                                bool fontsAreUsed = true);

}  // namespace dorvane
