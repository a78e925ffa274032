#include "platform/RegisteredDefaults.h"

#include <limits>

#include "platform/Clock.h"
#include "platform/SettingsKeys.h"

namespace dorvane {

std::map<std::string, SettingValue> registeredDefaults(TimePoint moment) {
    using Int = std::int64_t;
    std::map<std::string, SettingValue> defaults{
        {keys::EndDateInterval, Int{3}},
        {keys::OutputType, Int{0}},
        {keys::HideReminder, Int{0}},
        {keys::goCount, Int{0}},
        {keys::localeSundaySubtractor, Int{0}},
        {keys::CurrentCalendars, TextList{}},
        {keys::StartDate, moment},
        {keys::EndDate, moment},
        {keys::weekdayMasterArray, IntegerList{1, 2, 3, 4, 5, 6, 7}},
        {keys::resetWeekdaysOnQuit, Int{1}},
        {keys::basicFontSize, Int{12}},
        {keys::dateFont, std::string("Helvetica")},
        {keys::dateFontSize, Int{16}},
        {keys::detailsFont, std::string("Garamond")},
        {keys::detailFontSize, Int{11}},
        {keys::allDayOutputFormat, Int{1}},
        {keys::locationOutputFormat, Int{1}},
        {keys::dateStyle, Int{0}},
        {keys::UseDesktopCalendars, Int{1}},
        {keys::SyncRequestDeadline, Int{60}},
    };
    for (const char* stateKey : keys::weekdayStateKeys) defaults.emplace(stateKey, Int{1});
    return defaults;
}

std::map<std::string, SettingsStore::IntegerRange> registeredRanges() {
    constexpr SettingsStore::IntegerRange fontSize{1, 1000};
    return {
        // As long as the longest list (`dorvane list --months`).
        {keys::EndDateInterval, {0, 1200}},
        {keys::goCount, {0, std::numeric_limits<std::int64_t>::max()}},
        {keys::basicFontSize, fontSize},
        {keys::dateFontSize, fontSize},
        {keys::detailFontSize, fontSize},
        // A day at most.
        {keys::SyncRequestDeadline, {1, 24 * 3600}},
    };
}

void registerDefaults(SettingsStore& store) {
    store.registerDefaults(registeredDefaults(clock::now()));
    store.registerRanges(registeredRanges());
}

}  // namespace dorvane
