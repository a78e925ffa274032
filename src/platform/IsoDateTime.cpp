#include "platform/IsoDateTime.h"

#include <cstdio>

namespace dorvane {
namespace {

using namespace std::chrono;

bool readDigits(std::string_view text, std::size_t& pos, int count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::string formatOffsetDateTime(TimePoint moment, ZoneOffsets& offsets) {
    // Written offsets have whole minutes: the wall clock is read at the offset written, so the
    // text names the moment exactly even in a zone whose offset had seconds.
    const auto offset = duration_cast<minutes>(milliseconds(offsets.at(moment).value_or(0)));
    const auto wall = floor<seconds>(moment) + offset;
    const auto day = floor<days>(wall);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{wall - day};
    const long long offsetMinutes = offset.count();
    const long long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d%c%02lld:%02lld",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), offsetMinutes < 0 ? '-' : '+',
                  absolute / 60, absolute % 60);
    return buffer;
}

std::string formatIsoDate(const LocalDateTime& wall) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", wall.year, wall.month, wall.day);
    return buffer;
}

std::string formatIsoDateTime(TimePoint moment) {
    const auto day = floor<days>(moment);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> time{moment - day};
    char buffer[40];
    std::snprintf(
        buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return buffer;
}

std::optional<TimePoint> parseIsoDateTime(std::string_view text) {
    std::size_t pos = 0;
    int y, mo, d, h, mi, s;
    // A moment in the first hours of the year 10000 (the end of a range that ends on
    // 31 December 9999, west of Greenwich) is written with the five digits of its year.
    const int yearDigits = text.size() > 4 && text[4] >= '0' && text[4] <= '9' ? 5 : 4;
    if (!readDigits(text, pos, yearDigits, y) || !expect(text, pos, '-') ||
        !readDigits(text, pos, 2, mo) || !expect(text, pos, '-') || !readDigits(text, pos, 2, d) ||
        !expect(text, pos, 'T') || !readDigits(text, pos, 2, h) || !expect(text, pos, ':') ||
        !readDigits(text, pos, 2, mi) || !expect(text, pos, ':') || !readDigits(text, pos, 2, s)) {
        return std::nullopt;
    }
    int millis = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 3) millis = millis * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 3; ++i) millis *= 10;
    }
    minutes offset{0};
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om;
        if (!readDigits(text, pos, 2, oh) || !expect(text, pos, ':') ||
            !readDigits(text, pos, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = minutes{sign * (oh * 60 + om)};
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + milliseconds{millis} - offset;
}

}  // namespace dorvane
