#include "calendar/ZUBDateForms.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/fieldpos.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"

namespace dorvane {
namespace {

// The formatters of a set. Two slots share a pattern and stay separate formatters.
enum Slot : std::size_t {
    utfFormat,
    tableDateString,
    dateFormatterTracking,
    weekdayDigit,
    dateFormatterHours,
    dateFormatterOutput,
    shortStyle,
    mediumStyle,
    longStyle,
    fullStyle,
    slotCount,
};

constexpr const char* slotPattern(Slot slot) {
    switch (slot) {
        case utfFormat:
            return "yyyy-MM-dd";
        case tableDateString:
            return "EEEE, d MMMM yyyy";
        case dateFormatterTracking:
            return "d.MMM.yyyy";
        case weekdayDigit:
            return "e";
        case dateFormatterHours:
            return "H:mm";
        case dateFormatterOutput:
            return "EEEE, d MMMM yyyy";
        default:
            return nullptr;
    }
}

icu::DateFormat::EStyle slotStyle(Slot slot) {
    switch (slot) {
        case shortStyle:
            return icu::DateFormat::kShort;
        case mediumStyle:
            return icu::DateFormat::kMedium;
        case longStyle:
            return icu::DateFormat::kLong;
        default:
            return icu::DateFormat::kFull;
    }
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

UDate toUDate(TimePoint moment) { return static_cast<UDate>(moment.time_since_epoch().count()); }

constexpr std::int64_t millisPerDay = 86400000;
// Past this many days remembered (some 270 years), the memory is started afresh.
constexpr std::size_t maxRememberedDays = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// One group of formatters for one locale and zone, shared by every set made under them. There
// is one thread in the application; the lock keeps a stray second thread safe all the same.
struct ZUBDateForms::Formatters {
    struct Entry {
        std::unique_ptr<icu::DateFormat> format;
        // The formatter's own calendar, set to each moment in turn: formatting from a calendar
        // spares the copy that formatting a bare moment makes.
        std::unique_ptr<icu::Calendar> calendar;
    };

    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    std::mutex lock;
    std::array<Entry, slotCount> entries;
    std::unordered_map<std::int64_t, std::shared_ptr<const std::string>> trackingByDay;
    std::unordered_map<std::int64_t, std::int64_t> weekdayByDay;
    std::array<std::string, std::size_t{24} * 60> hoursByMinute;
    // The offsets of the same zone (the user's, when the group was made).
    ZoneOffsets offsets;

    Formatters(const std::string& localeId, icu::TimeZone* adoptedZone)
        : locale(localeId.c_str()), zone(adoptedZone) {}

    // The entry of `slot`, made on first use. Called with `lock` held.
    Entry& entry(Slot slot) {
        Entry& e = entries[slot];
        if (e.format) return e;
        UErrorCode status = U_ZERO_ERROR;
        if (const char* pattern = slotPattern(slot)) {
            e.format = std::make_unique<icu::SimpleDateFormat>(
                icu::UnicodeString::fromUTF8(pattern), locale, status);
            if (U_FAILURE(status)) e.format.reset();
        } else {
            e.format.reset(icu::DateFormat::createDateInstance(slotStyle(slot), locale));
        }
        if (!e.format) {
            // Locale data missing: fall back to the root locale rather than fail.
            status = U_ZERO_ERROR;
            e.format = std::make_unique<icu::SimpleDateFormat>(
                icu::UnicodeString::fromUTF8(slotPattern(slot) ? slotPattern(slot) : "y-MM-dd"),
                icu::Locale::getRoot(), status);
        }
        // iCalendar dates are proleptic Gregorian: dates before October 1582 are written as
        // such, not in the Julian calendar a Gregorian calendar switches to by default.
        icu::Calendar* calendar = e.format->getCalendar()->clone();
        if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar)) {
            status = U_ZERO_ERROR;
            gregorian->setGregorianChange(U_DATE_MIN, status);
        }
        e.format->adoptCalendar(calendar);
        e.format->setTimeZone(*zone);
        e.calendar.reset(e.format->getCalendar()->clone());
        return e;
    }

    // `moment` written by the formatter of `slot`. Called with `lock` held.
    std::string formatLocked(Slot slot, TimePoint moment) {
        Entry& e = entry(slot);
        UErrorCode status = U_ZERO_ERROR;
        e.calendar->setTime(toUDate(moment), status);
        icu::UnicodeString text;
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        e.format->format(*e.calendar, text, position);
        return toUtf8(text);
    }

    std::string format(Slot slot, TimePoint moment) {
        std::lock_guard<std::mutex> guard(lock);
        return formatLocked(slot, moment);
    }

    // The local day of `moment` (days since 1970-01-01 on the wall clock) and the millisecond
    // within it, computed as the calendars compute their fields; none when the zone fails.
    // Called with `lock` held.
    std::optional<std::pair<std::int64_t, std::int64_t>> localDay(TimePoint moment) {
        const auto wall = offsets.wallMillis(moment);
        if (!wall) return std::nullopt;
        const std::int64_t local = *wall;
        std::int64_t day = local / millisPerDay;
        if (local % millisPerDay < 0) --day;
        return std::make_pair(day, local - day * millisPerDay);
    }

    // The tracking date and weekday number depend on the local day alone, and "H:mm" on the
    // minute of the day alone, so each is formatted once and then looked up: a long list asks
    // for the same few hundred days and minutes again and again.
    std::shared_ptr<const std::string> trackingDate(TimePoint moment) {
        std::lock_guard<std::mutex> guard(lock);
        const auto day = localDay(moment);
        if (!day) {
            return std::make_shared<const std::string>(formatLocked(dateFormatterTracking, moment));
        }
        if (trackingByDay.size() > maxRememberedDays) trackingByDay.clear();
        auto [found, isNew] = trackingByDay.try_emplace(day->first);
        if (isNew) {
            found->second =
                std::make_shared<const std::string>(formatLocked(dateFormatterTracking, moment));
        }
        return found->second;
    }

    std::string hours(TimePoint moment) {
        std::lock_guard<std::mutex> guard(lock);
        const auto day = localDay(moment);
        if (!day) return formatLocked(dateFormatterHours, moment);
        std::string& text = hoursByMinute[static_cast<std::size_t>(day->second / 60000)];
        if (text.empty()) text = formatLocked(dateFormatterHours, moment);
        return text;
    }

    std::int64_t weekdayNumber(TimePoint moment) {
        std::lock_guard<std::mutex> guard(lock);
        const auto day = localDay(moment);
        if (!day) return readNumber(formatLocked(weekdayDigit, moment));
        if (weekdayByDay.size() > maxRememberedDays) weekdayByDay.clear();
        auto [found, isNew] = weekdayByDay.try_emplace(day->first, 0);
        if (isNew) found->second = readNumber(formatLocked(weekdayDigit, moment));
        return found->second;
    }

    // The number that `text` begins with, its digits in whatever script the locale writes.
    static std::int64_t readNumber(const std::string& text) {
        const icu::UnicodeString digits = icu::UnicodeString::fromUTF8(text);
        std::int64_t number = 0;
        for (int32_t i = 0; i < digits.length();) {
            const UChar32 c = digits.char32At(i);
            const int32_t digit = u_charDigitValue(c);
            if (digit < 0) break;
            number = number * 10 + digit;
            i += U16_LENGTH(c);
        }
        return number;
    }

    std::optional<TimePoint> parseUtf(std::string_view text) {
        std::lock_guard<std::mutex> guard(lock);
        Entry& e = entry(utfFormat);
        e.format->setLenient(false);
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        icu::ParsePosition position(0);
        const UDate parsed = e.format->parse(input, position);
        if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
            return std::nullopt;
        }
        return TimePoint{std::chrono::milliseconds{static_cast<long long>(parsed)}};
    }
};

namespace {

std::mutex sharedLock;
unsigned sharedGeneration = 0;

}  // namespace

ZUBDateForms::ZUBDateForms() {
    std::lock_guard<std::mutex> guard(sharedLock);
    static std::shared_ptr<Formatters> shared;
    const unsigned generation = environmentGeneration();
    if (!shared || sharedGeneration != generation) {
        shared = std::make_shared<Formatters>(userLocaleId(), icu::TimeZone::createDefault());
        sharedGeneration = generation;
    }
    m_formatters = shared;
}

ZUBDateForms::~ZUBDateForms() = default;
ZUBDateForms::ZUBDateForms(const ZUBDateForms&) = default;
ZUBDateForms& ZUBDateForms::operator=(const ZUBDateForms&) = default;

std::string ZUBDateForms::getTrackingDate(TimePoint moment) const {
    return *m_formatters->trackingDate(moment);
}

std::shared_ptr<const std::string> ZUBDateForms::sharedTrackingDate(TimePoint moment) const {
    return m_formatters->trackingDate(moment);
}

std::int64_t ZUBDateForms::fetchWeekdayInteger(TimePoint moment) const {
    return m_formatters->weekdayNumber(moment);
}

std::string ZUBDateForms::getHours(TimePoint moment) const { return m_formatters->hours(moment); }

std::string ZUBDateForms::getOutputDate(TimePoint moment) const {
    return m_formatters->format(dateFormatterOutput, moment);
}

std::optional<TimePoint> ZUBDateForms::dateObjectFromUTF(std::string_view text) const {
    // Exactly four digits, a hyphen, two digits, a hyphen, two digits.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(text[i])) return std::nullopt;
    }
    return m_formatters->parseUtf(text);
}

std::string ZUBDateForms::fetchDorvaneOuputDateString(TimePoint moment,
                                                      const SettingsStore& settings) const {
    return localizedStringFromDate(moment, settings.integerForKey(keys::dateStyle));
}

std::string ZUBDateForms::localizedStringFromDate(TimePoint moment, std::int64_t dateStyle) const {
    switch (dateStyle) {
        case 1:
            return m_formatters->format(shortStyle, moment);
        case 2:
            return m_formatters->format(mediumStyle, moment);
        case 3:
            return m_formatters->format(longStyle, moment);
        case 4:
            return m_formatters->format(fullStyle, moment);
        default:
            return m_formatters->format(tableDateString, moment);
    }
}

}  // namespace dorvane
