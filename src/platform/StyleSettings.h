#pragma once

#include <mutex>
#include <optional>
#include <string>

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

// The font the settings name under `fontKeys`, as they name it: read without looking at the
// installed fonts.
struct FontChoice {
    std::optional<std::string> family;  // none when unset
    int size = 0;

    static FontChoice fromSettings(const SettingsStore& settings, FontKeys fontKeys);
    // The installed font of that name; none when the family is unset or no installed font bears
    // its name.
    std::optional<Font> font() const;
};

// Text attributes that many lines share, whose font is looked up the first time they are read:
// looking a font up loads the system's font configuration, which a list without fonts (plain
// text) never needs. Safe to read from several threads.
class DeferredTextAttributes {
public:
    explicit DeferredTextAttributes(TextAttributes known);
    DeferredTextAttributes(FontChoice font, std::optional<Color> color);

    const TextAttributes& get() const;

private:
    std::optional<FontChoice> m_font;  // none when the attributes were known from the start
    mutable std::once_flag m_lookedUp;
    mutable TextAttributes m_attributes;
};

// The font the settings keep under `fontKeys`; none when the family is unset or no installed
// font bears its name.
std::optional<Font> fontFromSettings(const SettingsStore& settings, FontKeys fontKeys);

// The colour under `key`; none when it is unset or not colour data.
std::optional<Color> colorFromSettings(const SettingsStore& settings, const char* key);

}  // namespace dorvane
