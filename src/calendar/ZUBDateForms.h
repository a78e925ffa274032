#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TimePoint.h"

namespace dorvane {

class SettingsStore;

// A set of date formatters with fixed patterns, in the user's locale, calendar and time zone as
// they were when the set was made.
//
// Sets are cheap to make: every set made under the same locale and zone shares one group of
// formatters, created on first use. A set made after the environment changed (see
// environmentGeneration) gets a new group; older sets keep writing as they did.
class ZUBDateForms {
public:
    // A new set in the current locale and zone.
    ZUBDateForms();
    ~ZUBDateForms();
    ZUBDateForms(const ZUBDateForms&);
    ZUBDateForms& operator=(const ZUBDateForms&);

    // `moment` as "d.MMM.yyyy" (21.May.1961): equal texts exactly for moments on one local day.
    std::string getTrackingDate(TimePoint moment) const;
    // The same text, shared: the entries of one day hold one copy of it.
    std::shared_ptr<const std::string> sharedTrackingDate(TimePoint moment) const;

    // The number of the day of `moment` within the locale's week, 1 being its first day.
    std::int64_t fetchWeekdayInteger(TimePoint moment) const;

    // The time of day of `moment` as "H:mm" (9:05, 19:00, 0:00).
    std::string getHours(TimePoint moment) const;

    // `moment` as "EEEE, d MMMM yyyy" (Sunday, 21 May 1961).
    std::string getOutputDate(TimePoint moment) const;

    // The start of the local day that a "yyyy-MM-dd" text names; none for a text of any other
    // form or a date that does not exist.
    std::optional<TimePoint> dateObjectFromUTF(std::string_view text) const;

    // The date heading of `moment` in the `dateStyle` that `settings` holds at this call.
    std::string fetchDorvaneOuputDateString(TimePoint moment, const SettingsStore& settings) const;

    // `moment` in date style `dateStyle`: 1 to 4 the locale's short, medium, long and full date
    // forms without a time, any other value "EEEE, d MMMM yyyy".
    std::string localizedStringFromDate(TimePoint moment, std::int64_t dateStyle) const;

private:
    struct Formatters;
    std::shared_ptr<Formatters> m_formatters;
};

}  // namespace dorvane
