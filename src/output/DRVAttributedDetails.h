#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/ZUBDateForms.h"
#include "platform/ColorData.h"
#include "platform/StyleSettings.h"
#include "platform/StyledText.h"
#include "platform/TimePoint.h"

namespace dorvane {

class DRVFinalEvent;
class SettingsStore;

// Writes the display line of a per-day record: title, time part and location part, joined by
// single spaces, in the detail font and colour.
//
// The font and colour are read from `settings` when the object is made (the font looked up when
// first used); every line follows the two display settings (allDayOutputFormat,
// locationOutputFormat) as they are when it is written.
class DRVAttributedDetails {
public:
    // Reads the detail font and colour from `settings`, which must outlive the object.
    explicit DRVAttributedDetails(const SettingsStore& settings);

    // The detail colour stored under eventColor; none when nothing or no readable colour is
    // stored there.
    std::optional<Color> fetchColor() const;

    // The display line of `record` with evAttributesDictionary over its whole length.
    StyledText attributedObjectFrom(const DRVFinalEvent& record);
    // The characters of that display line alone; with `writeText`, the title and location are
    // written through it (to escape what another form must escape).
    std::string displayTextFrom(const DRVFinalEvent& record,
                                std::string (*writeText)(std::string_view) = nullptr);

    // "[start - end]" with both times written "H:mm" in the user's zone.
    std::string buildEventTimeRangeFromDates(TimePoint start, TimePoint end);

    // The attributes of every line: the font and the colour, each when present. The font is
    // looked up when first read.
    const TextAttributes& evAttributesDictionary() const { return m_evAttributesDictionary->get(); }
    // The same attributes, for records to share.
    const std::shared_ptr<const DeferredTextAttributes>& sharedAttributes() const {
        return m_evAttributesDictionary;
    }

private:
    // The two display settings, as read when the store's change count was `readAt`.
    struct DisplayChoices {
        std::uint64_t readAt = 0;
        std::int64_t timeFormat = 0;
        std::int64_t locationFormat = 0;
    };
    const DisplayChoices& displayChoices();

    const SettingsStore& m_settings;
    std::optional<DisplayChoices> m_displayChoices;
    std::shared_ptr<const DeferredTextAttributes> m_evAttributesDictionary;
    ZUBDateForms m_dtForm;
};

}  // namespace dorvane
