#include "platform/IgnoredSettings.h"

#include <cstdint>
#include <limits>

#include "platform/ColorData.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/StyleSettings.h"

namespace dorvane {
namespace {

// A number setting with a few choices, read by its readers as the fallback when it holds any
// other number.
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

// What a setting whose default is `fallback` holds, for a message: "a whole number from 1 to 3".
std::string expectation(const SettingValue& fallback,
                        const std::optional<SettingsStore::IntegerRange>& range) {
    if (std::holds_alternative<std::int64_t>(fallback)) {
        if (!range) return "a whole number";
        if (range->second == std::numeric_limits<std::int64_t>::max()) {
            return "a whole number from " + std::to_string(range->first) + " up";
        }
        return "a whole number from " + std::to_string(range->first) + " to " +
               std::to_string(range->second);
    }
    if (std::holds_alternative<std::string>(fallback)) return "a text";
    if (std::holds_alternative<TimePoint>(fallback)) {
        return "a date and time (2026-12-17T09:30:00Z)";
    }
    if (std::holds_alternative<IntegerList>(fallback)) return "a list of whole numbers";
    return "a list of texts";
}

// The default read in place of an ignored value, for a message.
std::string describe(const SettingValue& used) {
    if (const auto* number = std::get_if<std::int64_t>(&used)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&used)) return quoted(*text);
    if (std::holds_alternative<TimePoint>(used)) return "the present moment";
    if (const auto* numbers = std::get_if<IntegerList>(&used)) {
        std::string result;
        for (const std::int64_t number : *numbers) {
            result += (result.empty() ? "" : ", ") + std::to_string(number);
        }
        return result.empty() ? "none" : result;
    }
    return std::get<TextList>(used).empty() ? "none" : "the default list";
}

}  // namespace

std::vector<std::string> ignoredSettingMessages(const SettingsStore& settings, bool fontsAreUsed) {
    std::vector<std::string> messages;
    // Every setting with a type: a value of another type, or a number outside its range.
    for (const auto& [key, fallback] : registeredDefaults(TimePoint{})) {
        if (!settings.ignoresWrittenValue(key)) continue;
        const auto used = settings.objectForKey(key);
        messages.push_back("the setting " + key +
                           " is ignored: " + settings.writtenValue(key).value_or("") + " is not " +
                           expectation(fallback, settings.rangeForKey(key)) + "; " +
                           (used ? describe(*used) : std::string("nothing")) + " is used");
    }
    for (const Choices& choices : kChoices) {
        if (!settings.writtenValue(choices.key) || settings.ignoresWrittenValue(choices.key)) {
            continue;
        }
        const std::int64_t value = settings.integerForKey(choices.key);
        if (value < choices.first || value > choices.last) {
            messages.push_back("the setting " + std::string(choices.key) +
                               " is ignored: " + std::to_string(value) + " is not one of " +
                               std::to_string(choices.first) + " to " +
                               std::to_string(choices.last) + "; " +
                               std::to_string(choices.fallback) + " is used");
        }
    }
    if (const auto written = settings.writtenValue(keys::CalendarSources);
        written && !std::holds_alternative<TextList>(
                       settings.objectForKey(keys::CalendarSources).value_or(TextList{}))) {
        messages.push_back(std::string("the setting ") + keys::CalendarSources +
                           " is ignored: " + *written +
                           " is not a list of texts (paths); the standard calendar folders are "
                           "used");
    }
    for (const char* key : {keys::dateColor, keys::eventColor}) {
        const auto written = settings.writtenValue(key);
        const auto data = settings.stringForKey(key);
        if (written && (!data || !colorFromData(*data))) {
            messages.push_back("the setting " + std::string(key) + " is ignored: " + *written +
                               " is not a colour (#rrggbb or #rrggbbaa); no colour is used");
        }
    }
    if (fontsAreUsed) {
        for (const FontKeys fontKeys : {dateFontKeys, detailFontKeys}) {
            const auto family = settings.stringForKey(fontKeys.family);
            if (family && !fontFromSettings(settings, fontKeys)) {
                const std::string shown =
                    settings.ignoresWrittenValue(fontKeys.family)
                        ? quoted(*family)
                        : settings.writtenValue(fontKeys.family).value_or(quoted(*family));
                messages.push_back("the setting " + std::string(fontKeys.family) +
                                   " is ignored: no font " + shown +
                                   " is installed; the text has no font of its own");
            }
        }
    }
    return messages;
}

}  // namespace dorvane
