#include "output/DRVAttributedDetails.h"

#include "calendar/DRVFinalEvent.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/StyleSettings.h"

namespace dorvane {

DRVAttributedDetails::DRVAttributedDetails(const SettingsStore& settings)
    : m_settings(settings),
      m_evAttributesDictionary(std::make_shared<const DeferredTextAttributes>(
          FontChoice::fromSettings(settings, detailFontKeys), fetchColor())) {}

std::optional<Color> DRVAttributedDetails::fetchColor() const {
    return colorFromSettings(m_settings, keys::eventColor);
}

StyledText DRVAttributedDetails::attributedObjectFrom(const DRVFinalEvent& record) {
    return StyledText(displayTextFrom(record), evAttributesDictionary());
}

const DRVAttributedDetails::DisplayChoices& DRVAttributedDetails::displayChoices() {
    // A long list reads the same two settings for every line: they are read again only when
    // the store has changed since.
    const std::uint64_t now = m_settings.changeCount();
    if (m_displayChoices && m_displayChoices->readAt == now) return *m_displayChoices;
    // An absent setting reads as 0; a value outside the choices 1 to 3 is ignored, and the
    // default 1 (times and "[All Day]"; every location) stands in for it.
    const auto choice = [this](const char* key) -> std::int64_t {
        if (!m_settings.objectForKey(key)) return 0;
        const std::int64_t value = m_settings.integerForKey(key);
        return value >= 1 && value <= 3 ? value : 1;
    };
    return m_displayChoices.emplace(
        DisplayChoices{now, choice(keys::allDayOutputFormat), choice(keys::locationOutputFormat)});
}

std::string DRVAttributedDetails::displayTextFrom(const DRVFinalEvent& record,
                                                  std::string (*writeText)(std::string_view)) {
    const DisplayChoices& choices = displayChoices();
    const std::int64_t timeFormat = choices.timeFormat;
    const std::int64_t locationFormat = choices.locationFormat;

    std::string locationPart;
    const std::string& location = record.evLocation();
    if (locationFormat == 1 || (locationFormat <= 2 && location != noLocationText)) {
        locationPart = "(" + (writeText ? writeText(location) : location) + ")";
    }

    std::string timePart;
    if (timeFormat <= 2) {
        if (record.allDay() == 1) {
            if (timeFormat == 1) timePart = "[All Day]";
        } else {
            timePart = buildEventTimeRangeFromDates(record.evStart(), record.evEnd());
        }
    }

    std::string line;
    line.reserve(record.evTitle().size() + timePart.size() + locationPart.size() + 2);
    line.append(writeText ? writeText(record.evTitle()) : record.evTitle());
    line.append(" ").append(timePart).append(" ").append(locationPart);
    return line;
}

std::string DRVAttributedDetails::buildEventTimeRangeFromDates(TimePoint start, TimePoint end) {
    m_dtForm = ZUBDateForms();
    std::string range = "[";
    range.append(m_dtForm.getHours(start)).append(" - ").append(m_dtForm.getHours(end));
    range += ']';
    return range;
}

}  // namespace dorvane
