#include "output/DRVAttributedDetails.h"

#include "calendar/DRVFinalEvent.h"
#include "platform/FontBook.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace dorvane {
namespace {

constexpr const char* noLocation = "No Location";

}  // namespace

DRVAttributedDetails::DRVAttributedDetails(const SettingsStore& settings) : m_settings(settings) {
    if (auto name = settings.stringForKey(keys::detailsFont)) {
        const auto points = static_cast<int>(settings.integerForKey(keys::detailFontSize));
        m_eventFont = FontBook::shared().fontWithName(*name, points);
    }
    m_eventColor = fetchColor();
    m_evAttributesDictionary =
        std::make_shared<const TextAttributes>(TextAttributes{m_eventFont, m_eventColor});
}

std::optional<Color> DRVAttributedDetails::fetchColor() const {
    const auto data = m_settings.stringForKey(keys::eventColor);
    if (!data) return std::nullopt;
    return colorFromData(*data);
}

StyledText DRVAttributedDetails::attributedObjectFrom(const DRVFinalEvent& record) {
    return StyledText(displayTextFrom(record), *m_evAttributesDictionary);
}

std::string DRVAttributedDetails::displayTextFrom(const DRVFinalEvent& record) {
    const std::int64_t timeFormat = m_settings.integerForKey(keys::allDayOutputFormat);
    const std::int64_t locationFormat = m_settings.integerForKey(keys::locationOutputFormat);

    std::string locationPart;
    const std::string& location = record.evLocation();
    if (locationFormat == 1 || (locationFormat <= 2 && location != noLocation)) {
        locationPart = "(" + location + ")";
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
    line.append(record.evTitle()).append(" ").append(timePart).append(" ").append(locationPart);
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
