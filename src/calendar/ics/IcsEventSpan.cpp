#include "calendar/ics/IcsEventSpan.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>
#include <string_view>

#include "calendar/ics/IcsText.h"
#include "calendar/ics/IcsWallClock.h"

// The scan reads DTSTART, DURATION and the parts of rules by hand rather than with libical's
// parsers: it runs over every event of a file on reading, most of which no range will need,
// and libical's parsers want a NUL-terminated copy of each value and fill a whole recurrence
// structure. The events a range needs are read by libical in full (IcsEventReader).
namespace dorvane::ics {
namespace {

using Seconds = IcsEventIndex::Seconds;
using ics::daysFromCivil;
using ics::upperAscii;

constexpr Seconds kZoneSlack = IcsEventIndex::kZoneSlack;

// Reads the digits text[at, at + count); false unless all are digits.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The wall-clock reading of an iCalendar DATE or DATE-TIME value, as seconds since 1970 read as
// if it were UTC; none unless the value is well formed.
std::optional<Seconds> wallSecondsOf(std::string_view value) {
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (value.size() != 8 && value.size() != 15 && value.size() != 16) return std::nullopt;
    if (!digits(value, 0, 4, y) || !digits(value, 4, 2, m) || !digits(value, 6, 2, d))
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    if (value.size() > 8) {
        if ((value[8] != 'T' && value[8] != 't') || !digits(value, 9, 2, hh) ||
            !digits(value, 11, 2, mm) || !digits(value, 13, 2, ss))
            return std::nullopt;
        if (value.size() == 16 && value[15] != 'Z' && value[15] != 'z') return std::nullopt;
        if (hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    }
    return Seconds{daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))} * 86400 +
           hh * 3600 + mm * 60 + ss;
}

// The length of an iCalendar DURATION value in seconds, days counted as 24 hours; none unless
// well formed. A negative duration counts as none at all.
std::optional<Seconds> durationSeconds(std::string_view value) {
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty() || (value.front() != 'P' && value.front() != 'p')) return std::nullopt;
    value.remove_prefix(1);
    Seconds total = 0;
    bool any = false;
    bool inTime = false;
    while (!value.empty()) {
        if (value.front() == 'T' || value.front() == 't') {
            inTime = true;
            value.remove_prefix(1);
            continue;
        }
        Seconds number = 0;
        std::size_t i = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9' && i < 12)
            number = number * 10 + (value[i++] - '0');
        if (i == 0 || i == value.size()) return std::nullopt;
        const char unit = upperAscii(value[i]);
        value.remove_prefix(i + 1);
        if (unit == 'W' && !inTime)
            total += number * 7 * 86400;
        else if (unit == 'D' && !inTime)
            total += number * 86400;
        else if (unit == 'H' && inTime)
            total += number * 3600;
        else if (unit == 'M' && inTime)
            total += number * 60;
        else if (unit == 'S' && inTime)
            total += number;
        else
            return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? 0 : total;
}

// Whether `holds` is true of every value of a comma-separated list, each without its sign.
template <typename Holds>
bool everyUnsignedValue(std::string_view list, Holds holds) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view value = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (!value.empty() && (value.front() == '+' || value.front() == '-'))
            value.remove_prefix(1);
        if (!holds(value)) return false;
    }
    return true;
}

// Whether every value of a BYDAY list names a weekday that every month holds: no ordinal, or
// the first to fourth (or last to fourth last) of the month.
bool everyMonthHoldsDays(std::string_view list) {
    return everyUnsignedValue(list, [](std::string_view day) {
        std::size_t digitCount = 0;
        while (digitCount < day.size() && day[digitCount] >= '0' && day[digitCount] <= '9')
            ++digitCount;
        if (digitCount > 1 || (digitCount == 1 && (day[0] < '1' || day[0] > '4'))) return false;
        return day.size() == digitCount + 2;
    });
}

// Whether every value of a BYMONTHDAY list is a day that every month holds.
bool everyMonthHoldsMonthDays(std::string_view list) {
    return everyUnsignedValue(list, [](std::string_view day) {
        int value = 0;
        if (day.empty() || day.size() > 2 || !digits(day, 0, day.size(), value)) return false;
        return value >= 1 && value <= 28;
    });
}

// The number of different weekdays a BYDAY list of plain weekdays names; 0 when a value is not
// a plain weekday.
int distinctWeekdays(std::string_view list) {
    static constexpr std::string_view kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    unsigned named = 0;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view day = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto found = std::find_if(std::begin(kDays), std::end(kDays), [&](auto name) {
            return day.size() == 2 && upperAscii(day[0]) == name[0] &&
                   upperAscii(day[1]) == name[1];
        });
        if (found == std::end(kDays)) return 0;
        named |= 1u << (found - std::begin(kDays));
    }
    return std::popcount(named);
}

// The next ';'-separated part of a rule, taken off its front.
std::string_view takePart(std::string_view& rule) {
    const std::size_t semicolon = rule.find(';');
    const std::string_view part = rule.substr(0, semicolon);
    rule = semicolon == std::string_view::npos ? std::string_view() : rule.substr(semicolon + 1);
    return part;
}

// The latest wall-clock reading at which a rule may still start an occurrence, from its
// UNTIL, or from its COUNT where every period of the rule surely holds an occurrence;
// kNoLimit when neither tells.
Seconds ruleEnd(std::string_view rule, Seconds start, const std::string_view startValue) {
    std::string_view freq;
    std::optional<Seconds> until;
    long count = -1;
    long interval = 1;
    std::optional<std::string_view> byDay, byMonthDay;
    bool otherParts = false;  // other BY... parts, which may leave periods empty
    while (!rule.empty()) {
        const std::string_view part = takePart(rule);
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = upperAscii(part.substr(0, equals));
        const std::string_view value = part.substr(equals + 1);
        if (key == "FREQ") {
            freq = value;
        } else if (key == "UNTIL") {
            until = wallSecondsOf(value);
            if (!until) return IcsEventIndex::kNoLimit;
            if (value.size() == 8) *until += 86400;  // a date: through that whole day
        } else if (key == "COUNT" || key == "INTERVAL") {
            long number = 0;
            for (char c : value) {
                if (c < '0' || c > '9' || number > 100000000) return IcsEventIndex::kNoLimit;
                number = number * 10 + (c - '0');
            }
            (key == "COUNT" ? count : interval) = number;
        } else if (key == "BYDAY") {
            byDay = value;
        } else if (key == "BYMONTHDAY") {
            byMonthDay = value;
        } else if (key.rfind("BY", 0) == 0 || key == "RSCALE" || key == "SKIP") {
            otherParts = true;
        }
    }
    if (until) return *until;
    if (count < 0 || interval < 1 || otherParts) return IcsEventIndex::kNoLimit;
    const std::string frequency = upperAscii(freq);
    const bool startsBy28th = startValue.size() >= 8 && startValue.substr(6, 2) <= "28";
    // Periods that hold at least one occurrence each, so COUNT of them and the first, which
    // may hold none after the start, reach the last occurrence.
    Seconds period = 0;
    long perPeriod = 1;  // occurrences that every period after the first surely holds
    if (frequency == "DAILY" && !byDay && !byMonthDay) {
        period = 86400;
    } else if (frequency == "WEEKLY" && !byMonthDay) {
        period = 7 * 86400;
        if (byDay) perPeriod = std::max(distinctWeekdays(*byDay), 1);
    } else if (frequency == "MONTHLY" && !(byDay && byMonthDay) &&
               (byDay        ? everyMonthHoldsDays(*byDay)
                : byMonthDay ? everyMonthHoldsMonthDays(*byMonthDay)
                             : startsBy28th)) {
        period = 31 * 86400;
    } else if (frequency == "YEARLY" && !byDay && !byMonthDay && startValue.size() >= 8 &&
               startValue.substr(4, 4) != "0229") {
        period = 366 * 86400;
    } else {
        return IcsEventIndex::kNoLimit;
    }
    return start + ((count + perPeriod - 1) / perPeriod + 1) * interval * period;
}

// Whether a rule repeats its start once a year on the start's own day: FREQ=YEARLY with no
// parts but INTERVAL, COUNT, UNTIL and WKST.
bool yearlyOnItsDay(std::string_view rule) {
    bool yearly = false;
    while (!rule.empty()) {
        const std::string_view part = takePart(rule);
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string key = upperAscii(part.substr(0, equals));
        if (key == "FREQ")
            yearly = upperAscii(part.substr(equals + 1)) == "YEARLY";
        else if (key != "INTERVAL" && key != "COUNT" && key != "UNTIL" && key != "WKST")
            return false;
    }
    return yearly;
}

// Where in each year an event that starts at wall-clock `value` and lasts `length` can be, when
// its only rule is `rule` and that repeats it yearly on its day; none otherwise (nor for
// February 29, which not every year has).
IcsEventIndex::YearlyWindow yearlyWindow(std::string_view value, std::string_view rule,
                                         Seconds length) {
    int month = 0, day = 0, hh = 0, mm = 0, ss = 0;
    if (!yearlyOnItsDay(rule) || length < 0 || length > IcsEventIndex::kShortSpan ||
        !digits(value, 4, 2, month) || !digits(value, 6, 2, day) || (month == 2 && day == 29))
        return {};
    if (value.size() > 8 &&
        (!digits(value, 9, 2, hh) || !digits(value, 11, 2, mm) || !digits(value, 13, 2, ss)))
        return {};
    return {static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
            static_cast<std::uint32_t>(hh * 3600 + mm * 60 + ss),
            static_cast<std::uint32_t>(length)};
}

// The wall-clock span of the dates an RDATE value lists (DATE, DATE-TIME or PERIOD values,
// comma-separated), each lasting `length` unless it is a period; none unless all are well formed.
std::optional<IcsEventSpan> rdatesSpan(std::string_view list, Seconds length) {
    std::optional<IcsEventSpan> span;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view value = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t slash = value.find('/');
        const auto begin = wallSecondsOf(value.substr(0, slash));
        if (!begin) return std::nullopt;
        Seconds finish = *begin + std::max<Seconds>(length, 86400);
        if (slash != std::string_view::npos) {
            const std::string_view rest = value.substr(slash + 1);
            const auto periodEnd = wallSecondsOf(rest);
            const auto periodLength = periodEnd ? std::optional<Seconds>() : durationSeconds(rest);
            if (!periodEnd && !periodLength) return std::nullopt;
            finish = std::max(finish, periodEnd ? *periodEnd : *begin + *periodLength);
        }
        if (!span) span = IcsEventSpan{*begin, finish};
        span->first = std::min(span->first, *begin);
        span->last = std::max(span->last, finish);
    }
    return span;
}

}  // namespace

std::optional<IcsEventSpan> IcsEventSpan::of(const IcsScanner::Component& c) {
    if (c.needsFullRead || !c.start.present) return std::nullopt;
    const auto start = wallSecondsOf(c.start.value);
    if (!start) return std::nullopt;
    Seconds end = *start + 86400;  // a date's day; a date-time without end is covered too
    if (c.end.present) {
        const auto value = wallSecondsOf(c.end.value);
        if (!value) return std::nullopt;
        end = std::max(*value, *start);
    } else if (c.duration) {
        const auto length = durationSeconds(*c.duration);
        if (!length) return std::nullopt;
        end = *start + std::max<Seconds>(*length, 86400);
    }
    if (c.recurrenceId.present) {
        if (!wallSecondsOf(c.recurrenceId.value)) return std::nullopt;
        return IcsEventSpan{*start - kZoneSlack, end + kZoneSlack};
    }
    Seconds first = *start;
    Seconds last = end;
    for (std::string_view dates : c.rdates) {
        const std::optional<IcsEventSpan> rdate = rdatesSpan(dates, end - *start);
        if (!rdate) return IcsEventSpan{-IcsEventIndex::kNoLimit, IcsEventIndex::kNoLimit};
        first = std::min(first, rdate->first);
        last = std::max(last, rdate->last);
    }
    for (std::string_view rule : c.rules) {
        const Seconds ruleLast = ruleEnd(rule, *start, c.start.value);
        if (ruleLast >= IcsEventIndex::kNoLimit) {
            last = IcsEventIndex::kNoLimit;
            break;
        }
        last = std::max(last, ruleLast + (end - *start));
    }
    IcsEventIndex::YearlyWindow yearly;
    if (c.rules.size() == 1 && c.rdates.empty())
        yearly = yearlyWindow(c.start.value, c.rules.front(), end - *start);
    if (last >= IcsEventIndex::kNoLimit) return IcsEventSpan{first - kZoneSlack, last, yearly};
    return IcsEventSpan{first - kZoneSlack, last + kZoneSlack, yearly};
}

}  // namespace dorvane::ics
