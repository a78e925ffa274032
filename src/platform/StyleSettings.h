#pragma once

#include <optional>

#include "platform/SettingsStore.h"
#include "platform/StyledText.h"

namespace dorvane {

// The font the settings choose: the family under `familyKey` at the whole points under
// `sizeKey`; none when the family is unset or no installed font bears its name.
std::optional<Font> fontFromSettings(const SettingsStore& settings, const char* familyKey,
                                     const char* sizeKey);

// The colour under `key`; none when it is unset or not colour data.
std::optional<Color> colorFromSettings(const SettingsStore& settings, const char* key);

}  // namespace dorvane
