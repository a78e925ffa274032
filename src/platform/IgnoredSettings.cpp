#include "platform/IgnoredSettings.h"

#include <cstdint>

#include "platform/ColorData.h"
#include "platform/SettingsKeys.h"
#include "platform/StyleSettings.h"

namespace dorvane {
namespace {

// A number setting with a few choices, and the one used in place of any other value.
struct Choices {
    const char* key;
    std::int64_t first;
    std::int64_t last;
    std::int64_t fallback;
};

constexpr Choices kChoices[] = {
    {keys::dateStyle, 0, 4, 0},
    {keys::allDayOutputFormat, 1, 3, 1},
    {keys::locationOutputFormat, 1, 3, 1},
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::vector<std::string> ignoredSettingMessages(const SettingsStore& settings, bool fontsAreUsed) {
    std::vector<std::string> messages;
    for (const char* key : {keys::dateColor, keys::eventColor}) {
        const auto data = settings.stringForKey(key);
        if (data && !colorFromData(*data)) {
            messages.push_back("the setting " + std::string(key) + " is ignored: " + quoted(*data) +
                               " is not a colour (#rrggbb or #rrggbbaa); no colour is used");
        }
    }
    if (fontsAreUsed) {
        for (const FontKeys fontKeys : {dateFontKeys, detailFontKeys}) {
            const auto family = settings.stringForKey(fontKeys.family);
            if (family && !fontFromSettings(settings, fontKeys)) {
                messages.push_back("the setting " + std::string(fontKeys.family) +
                                   " is ignored: no font " + quoted(*family) +
                                   " is installed; the text has no font of its own");
            }
        }
    }
    for (const Choices& choices : kChoices) {
        if (!settings.objectForKey(choices.key)) continue;
        const std::int64_t value = settings.integerForKey(choices.key);
        if (value < choices.first || value > choices.last) {
            messages.push_back("the setting " + std::string(choices.key) +
                               " is ignored: " + std::to_string(value) + " is not one of " +
                               std::to_string(choices.first) + " to " +
                               std::to_string(choices.last) + "; " +
                               std::to_string(choices.fallback) + " is used");
        }
    }
    return messages;
}

}  // namespace dorvane
