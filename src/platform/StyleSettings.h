#pragma once

#include <optional>

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyledText.h"

namespace dorvane {

// Where the settings keep one font: its family name and its size in whole points.
struct FontKeys {
    const char* family;
    const char* size;
};
inline constexpr FontKeys dateFontKeys{keys::dateFont, keys::dateFontSize};
inline constexpr FontKeys detailFontKeys{keys::detailsFont, keys::detailFontSize};

// The font the settings keep under `fontKeys`; none when the family is unset or no installed
// font bears its name.
std::optional<Font> fontFromSettings(const SettingsStore& settings, FontKeys fontKeys);

// The colour under `key`; none when it is unset or not colour data.
std::optional<Color> colorFromSettings(const SettingsStore& settings, const char* key);

}  // namespace dorvane
