#include "platform/TimeAndLocale.h"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Environment.h"

namespace dorvane {
namespace {

std::atomic<unsigned> generation{0};

std::unique_ptr<icu::GregorianCalendar> calendarIn(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) return nullptr;
    // iCalendar dates are proleptic Gregorian: no switch to the Julian calendar before 1582.
    calendar->setGregorianChange(U_DATE_MIN, status);
    return calendar;
}

// A calendar in the user's zone, made once per thread for each change of the environment:
// making one costs far more than the arithmetic asked of it. Callers set its moment or fields
// before reading it.
icu::GregorianCalendar& userCalendar() {
    thread_local unsigned madeFor = 0;
    thread_local std::unique_ptr<icu::GregorianCalendar> calendar;
    const unsigned current = generation.load();
    if (!calendar || madeFor != current) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        calendar = calendarIn(*zone);
        madeFor = current;
    }
    return *calendar;
}

// A calendar in the zone `zoneId` names, kept like userCalendar's; the last few zones asked for
// are kept, which covers the zones of a calendar file.
icu::GregorianCalendar& calendarInZone(std::string_view zoneId) {
    struct Entry {
        std::string zoneId;
        unsigned madeFor;
        std::unique_ptr<icu::GregorianCalendar> calendar;
    };
    thread_local std::vector<Entry> entries;
    const unsigned current = generation.load();
    for (Entry& entry : entries) {
        if (entry.zoneId == zoneId && entry.madeFor == current) return *entry.calendar;
    }
    if (entries.size() >= 8) entries.erase(entries.begin());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(zoneId.data(), static_cast<int32_t>(zoneId.size())))));
    entries.push_back({std::string(zoneId), current, calendarIn(*zone)});
    return *entries.back().calendar;
}

TimePoint momentOf(const icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    return TimePoint{std::chrono::milliseconds{static_cast<long long>(millis)}};
}

void setMoment(icu::Calendar& calendar, TimePoint moment) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(static_cast<UDate>(moment.time_since_epoch().count()), status);
}

// `moment` moved by `amount` of `field` in the user's calendar and zone.
TimePoint addInUserCalendar(TimePoint moment, UCalendarDateFields field, int amount) {
    icu::GregorianCalendar& calendar = userCalendar();
    setMoment(calendar, moment);
    UErrorCode status = U_ZERO_ERROR;
    calendar.add(field, amount, status);
    return momentOf(calendar);
}

}  // namespace

namespace {

// The ICU identifier of the locale LC_ALL, else the variable `category`, else LANG names.
std::string localeIdFor(const char* category) {
    std::string value;
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        value = environmentValue(name);
        if (!value.empty()) break;
    }
    // "de_DE.UTF-8@euro" → "de_DE"
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return "en_US_POSIX";
    return value;
}

}  // namespace

std::string userLocaleId() { return localeIdFor("LC_TIME"); }

std::string userCollationLocaleId() { return localeIdFor("LC_COLLATE"); }

std::string userTimeZoneId() {
    std::string tz = environmentValue("TZ");
    if (!tz.empty() && tz.front() == ':') tz.erase(0, 1);
    if (!tz.empty()) return tz;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    zone->getID(id);
    std::string result;
    id.toUTF8String(result);
    return result;
}

void applyUserEnvironment() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(userLocaleId().c_str()), status);
    const std::string zoneId = userTimeZoneId();
    icu::TimeZone::adoptDefault(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    ++generation;
}

// Tests and benchmarks name both in one call, as in pinLocaleAndZone("en_GB.UTF-8",
// "Europe/Berlin"), where the two cannot be mistaken for each other.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void pinLocaleAndZone(std::string_view localeId, std::string_view zoneId) {
    ::setenv("LC_ALL", std::string(localeId).c_str(), 1);
    ::setenv("TZ", std::string(zoneId).c_str(), 1);
    applyUserEnvironment();
}

unsigned environmentGeneration() { return generation.load(); }

LocalDateTime toLocal(TimePoint moment) {
    icu::GregorianCalendar& calendar = userCalendar();
    setMoment(calendar, moment);
    UErrorCode status = U_ZERO_ERROR;
    LocalDateTime wall;
    wall.year = calendar.get(UCAL_EXTENDED_YEAR, status);
    wall.month = calendar.get(UCAL_MONTH, status) + 1;
    wall.day = calendar.get(UCAL_DATE, status);
    wall.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    wall.minute = calendar.get(UCAL_MINUTE, status);
    wall.second = calendar.get(UCAL_SECOND, status);
    wall.millisecond = calendar.get(UCAL_MILLISECOND, status);
    return wall;
}

TimePoint fromLocal(const LocalDateTime& wall, std::string_view zoneId) {
    icu::GregorianCalendar& calendar = zoneId.empty() ? userCalendar() : calendarInZone(zoneId);
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, wall.year);
    calendar.set(UCAL_MONTH, wall.month - 1);
    calendar.set(UCAL_DATE, wall.day);
    calendar.set(UCAL_HOUR_OF_DAY, wall.hour);
    calendar.set(UCAL_MINUTE, wall.minute);
    calendar.set(UCAL_SECOND, wall.second);
    calendar.set(UCAL_MILLISECOND, wall.millisecond);
    return momentOf(calendar);
}

TimePoint addCalendarMonths(TimePoint moment, int months) {
    return addInUserCalendar(moment, UCAL_MONTH, months);
}

TimePoint addCalendarDays(TimePoint moment, int count) {
    return addInUserCalendar(moment, UCAL_DATE, count);
}

TimePoint startOfLocalDay(TimePoint moment) {
    LocalDateTime wall = toLocal(moment);
    wall.hour = wall.minute = wall.second = wall.millisecond = 0;
    return fromLocal(wall);
}

struct ZoneOffsets::Zone {
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createDefault()};
};

ZoneOffsets::ZoneOffsets() : m_zone(std::make_unique<Zone>()) {}

ZoneOffsets::~ZoneOffsets() = default;

std::optional<std::int64_t> ZoneOffsets::at(TimePoint moment) {
    const std::int64_t millis = moment.time_since_epoch().count();
    if (millis >= m_from && millis < m_until) return m_offset;
    const icu::TimeZone& zone = *m_zone->zone;
    const auto date = static_cast<UDate>(millis);
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    zone.getOffset(date, false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) return std::nullopt;
    m_offset = rawOffset + dstOffset;
    // The offset holds from the zone's last change at or before the moment until its next
    // change. A zone that cannot list its changes is asked again for every moment.
    m_from = m_until = millis;
    if (const auto* changing = dynamic_cast<const icu::BasicTimeZone*>(&zone)) {
        icu::TimeZoneTransition before, after;
        m_from = changing->getPreviousTransition(date, true, before)
                     ? static_cast<std::int64_t>(before.getTime())
                     : std::numeric_limits<std::int64_t>::min();
        m_until = changing->getNextTransition(date, false, after)
                      ? static_cast<std::int64_t>(after.getTime())
                      : std::numeric_limits<std::int64_t>::max();
        if (m_from > millis || m_until <= millis) m_from = m_until = millis;
    }
    return m_offset;
}

std::optional<std::int64_t> ZoneOffsets::wallMillis(TimePoint moment) {
    const auto offset = at(moment);
    if (!offset) return std::nullopt;
    return moment.time_since_epoch().count() + *offset;
}

std::optional<std::string> zoneIdOfWindowsName(std::string_view windowsName) {
    if (windowsName.empty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString id;
    icu::TimeZone::getIDForWindowsID(
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(windowsName.data(), static_cast<int32_t>(windowsName.size()))),
        nullptr, id, status);
    if (U_FAILURE(status) || id.isEmpty()) return std::nullopt;
    std::string result;
    id.toUTF8String(result);
    return result;
}

std::string pluralText(std::string_view pattern, long long count) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                        pattern.data(), static_cast<int32_t>(pattern.size()))),
                                    icu::Locale(userLocaleId().c_str()), status);
    const icu::Formattable arguments[] = {icu::Formattable(static_cast<int64_t>(count))};
    icu::UnicodeString result;
    icu::FieldPosition position;
    if (U_SUCCESS(status)) format.format(arguments, 1, result, position, status);
    if (U_FAILURE(status)) return std::to_string(count);
    std::string text;
    result.toUTF8String(text);
    return text;
}

}  // namespace dorvane
