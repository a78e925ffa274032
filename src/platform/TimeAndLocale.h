#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TimePoint.h"

namespace dorvane {

// A wall-clock date and time, without a zone.
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The user's locale as an ICU identifier ("en_GB"), from LC_ALL, else LC_TIME, else LANG;
// "en_US_POSIX" for the C locale and when none is set.
std::string userLocaleId();

// The locale whose collation compares the user's texts, from LC_ALL, else LC_COLLATE, else LANG,
// in the same form.
std::string userCollationLocaleId();

// The user's time zone identifier ("Europe/Berlin"), from TZ, else the system's zone.
std::string userTimeZoneId();

// The zone identifier ("Europe/Berlin") that a Windows zone name ("W. Europe Standard Time")
// stands for, as ICU maps them; none when it is no Windows zone name.
std::optional<std::string> zoneIdOfWindowsName(std::string_view windowsName);

// `count` put into `pattern`, an ICU message whose argument 0 is the count and whose plural
// forms follow the rules of the user's locale: "{0, plural, one {# month} other {# months}}"
// gives "1 month" and "3 months". A pattern ICU cannot read gives the bare count.
std::string pluralText(std::string_view pattern, long long count);

// Makes ICU's default locale and zone those of the environment. Run once at start, and again
// by tests after they change the environment.
void applyUserEnvironment();

// Sets LC_ALL and TZ and applies them (tests).
void pinLocaleAndZone(std::string_view localeId, std::string_view zoneId);

// Counts the changes of the environment applied, so caches of locale data can notice them.
unsigned environmentGeneration();

// The wall-clock reading of `moment` in the user's zone.
LocalDateTime toLocal(TimePoint moment);

// The moment that shows `wall` in the user's zone (or in `zoneId` when given). A wall time that
// a daylight-saving change skips is read with the offset before the change.
TimePoint fromLocal(const LocalDateTime& wall, std::string_view zoneId = {});

// `moment` moved by `months` Gregorian calendar months in the user's zone, its time of day
// kept; a day past the end of the target month becomes its last day.
TimePoint addCalendarMonths(TimePoint moment, int months);

// `moment` moved by `count` calendar days in the user's zone, its wall-clock time kept.
TimePoint addCalendarDays(TimePoint moment, int count);

// Local midnight at the start of the day of `moment`, in the user's zone.
TimePoint startOfLocalDay(TimePoint moment);

// The offset from UTC of the user's zone, as the zone is when made. It remembers the span
// between the two changes of clocks around the last moment asked, so a run of moments between
// the same two changes asks the zone once. For one thread at a time.
class ZoneOffsets {
public:
    ZoneOffsets();
    ~ZoneOffsets();
    ZoneOffsets(const ZoneOffsets&) = delete;
    ZoneOffsets& operator=(const ZoneOffsets&) = delete;

    // The offset at `moment` in milliseconds (daylight-saving time included); none when the zone
    // cannot tell.
    std::optional<std::int64_t> at(TimePoint moment);

    // The wall-clock reading of `moment` as milliseconds since 1970-01-01 00:00 on a clock
    // without changes; none when the zone cannot tell.
    std::optional<std::int64_t> wallMillis(TimePoint moment);

private:
    struct Zone;
    std::unique_ptr<Zone> m_zone;
    // The offset holds over [m_from, m_until), as last found.
    std::int64_t m_from = 0;
    std::int64_t m_until = 0;
    std::int64_t m_offset = 0;
};

}  // namespace dorvane
