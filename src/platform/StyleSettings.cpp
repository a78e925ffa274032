/*
 * Turns stored settings into fonts and colours. The font's family and size are read from the
 * settings at once, but the font book is asked only when the font is wanted, which deferred
 * attributes put off until their first use.
 */
#include "platform/StyleSettings.h"

#include <utility>

#include "platform/FontBook.h"

namespace dorvane {

FontChoice FontChoice::fromSettings(const SettingsStore& settings, FontKeys fontKeys) {
    return {settings.stringForKey(fontKeys.family),
            static_cast<int>(settings.integerForKey(fontKeys.size))};
}

std::optional<Font> FontChoice::font() const {
    if (!family) return std::nullopt;
    return FontBook::shared().fontWithName(*family, size);
}

DeferredTextAttributes::DeferredTextAttributes(TextAttributes known)
    : m_attributes(std::move(known)) {}

DeferredTextAttributes::DeferredTextAttributes(FontChoice font, std::optional<Color> color)
    : m_font(std::move(font)), m_attributes{std::nullopt, color} {}

// The lookup runs once even when several threads call this together: the others wait until the
// font is in place. Attributes built from known values have no choice to look up and return
// directly.
const TextAttributes& DeferredTextAttributes::get() const {
    if (m_font) std::call_once(m_lookedUp, [this] { m_attributes.font = m_font->font(); });
    return m_attributes;
}

std::optional<Font> fontFromSettings(const SettingsStore& settings, FontKeys fontKeys) {
    return FontChoice::fromSettings(settings, fontKeys).font();
}

std::optional<Color> colorFromSettings(const SettingsStore& settings, const char* key) {
    const auto data = settings.stringForKey(key);
    if (!data) return std::nullopt;
    return colorFromData(*data);
}

}  // namespace dorvane
