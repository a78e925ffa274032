#include "platform/StyleSettings.h"

#include "platform/FontBook.h"

namespace dorvane {

std::optional<Font> fontFromSettings(const SettingsStore& settings, FontKeys fontKeys) {
    const auto family = settings.stringForKey(fontKeys.family);
    if (!family) return std::nullopt;
    return FontBook::shared().fontWithName(*family,
                                           static_cast<int>(settings.integerForKey(fontKeys.size)));
}

std::optional<Color> colorFromSettings(const SettingsStore& settings, const char* key) {
    const auto data = settings.stringForKey(key);
    if (!data) return std::nullopt;
    return colorFromData(*data);
}

}  // namespace dorvane
