// A deterministic generator of large iCalendar calendars, the kind a person keeps for decades:
// single events in several zones, UTC and floating times, all-day spans, weekly, daily, monthly
// and yearly series with COUNT, UNTIL or no end, EXDATEs, RDATEs and RECURRENCE-ID overrides
// (moved and cancelled occurrences), alarms and folded descriptions. The same seed and size
// give the same text on every machine: only the raw output of std::mt19937_64 is used.
//
// Header only, so the benchmarks, the command-line generator and the tests share it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::bench {

struct CalendarShape {
    std::uint64_t seed = 1;
    int events = 20000;    // VEVENT components, overrides included
    int firstYear = 2007;  // events start from 1 January of this year ...
    int years = 20;        // ... over this many years
};

namespace generator_detail {

class Random {
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}
    // A whole number in [0, bound).
    int below(int bound) {
        return static_cast<int>(m_engine() % static_cast<std::uint64_t>(bound));
    }
    bool percent(int chance) { return below(100) < chance; }

private:
    std::mt19937_64 m_engine;
};

struct Date {
    int year, month, day;
};

inline long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

inline Date civilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

inline std::string dateText(long day) {
    const Date d = civilFromDays(day);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year, d.month, d.day);
    return buffer;
}

inline std::string dateTimeText(long day, int minuteOfDay, bool utc) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "T%02d%02d00", minuteOfDay / 60, minuteOfDay % 60);
    return dateText(day) + buffer + (utc ? "Z" : "");
}

// Appends a content line folded at 75 octets, as iCalendar writers do.
inline void line(std::string& out, const std::string& text) {
    std::size_t pos = 0;
    std::size_t width = 75;
    while (text.size() - pos > width) {
        out.append(text, pos, width).append("\r\n ");
        pos += width;
        width = 74;
    }
    out.append(text, pos, std::string::npos).append("\r\n");
}

inline const char* const kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

inline const char* const kNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
    "DTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
    "DTSTART:20071104T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

// How an event writes its times: with a zone of the file, in UTC, or floating.
struct TimeForm {
    const char* tzid;  // null for UTC and floating
    bool utc;
};

inline TimeForm pickTimeForm(Random& random) {
    const int roll = random.below(100);
    if (roll < 50) return {"Europe/Berlin", false};
    if (roll < 60) return {"America/New_York", false};
    if (roll < 85) return {nullptr, true};
    return {nullptr, false};
}

inline std::string timeProperty(const char* name, const TimeForm& form, long day, int minute) {
    std::string text = name;
    if (form.tzid) text.append(";TZID=").append(form.tzid);
    return text + ":" + dateTimeText(day, minute, form.utc);
}

inline const char* const kWords[] = {
    "Team",  "meeting", "review", "dentist", "lunch",   "call",    "project", "planning",
    "yoga",  "choir",   "school", "parents", "evening", "budget",  "garden",  "football",
    "visit", "doctor",  "weekly", "report",  "course",  "library", "train",   "birthday"};

inline std::string words(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kWords[random.below(static_cast<int>(sizeof kWords / sizeof *kWords))];
    }
    return text;
}

}  // namespace generator_detail

// The calendar text of `shape`.
inline std::string generateCalendar(const CalendarShape& shape) {
    using namespace generator_detail;
    Random random(shape.seed);
    std::string out;
    out.reserve(static_cast<std::size_t>(shape.events) * 280 + 4096);
    out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane//Generated calendar//EN\r\n";
    out += "X-WR-CALNAME:Generated " + std::to_string(shape.events) + "\r\n";
    out += kBerlin;
    out += kNewYork;

    const long firstDay = daysFromCivil(shape.firstYear, 1, 1);
    const long dayCount = daysFromCivil(shape.firstYear + shape.years, 1, 1) - firstDay;
    int uid = 0;
    int written = 0;

    auto common = [&](const std::string& id, const std::string& title) {
        line(out, "UID:" + id);
        line(out, "DTSTAMP:20260101T000000Z");
        line(out, "SUMMARY:" + title);
        if (!random.percent(15)) line(out, "LOCATION:Room " + std::to_string(random.below(30)));
        if (random.percent(40)) line(out, "DESCRIPTION:" + words(random, 6 + random.below(30)));
    };
    auto alarm = [&]() {
        if (!random.percent(20)) return;
        out +=
            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\n"
            "TRIGGER:-PT15M\r\nEND:VALARM\r\n";
    };

    while (written < shape.events) {
        const std::string id = "gen-" + std::to_string(++uid) + "@dorvane.test";
        const long day = firstDay + random.below(static_cast<int>(dayCount));
        // Mostly in the day; some at night, which zones move across the date line of a range.
        const int minute = random.percent(85) ? 7 * 60 + 15 * random.below(13 * 4)
                                              : 15 * random.below(24 * 4 - 12);
        const int length = 30 + 15 * random.below(11);
        const int roll = random.below(100);
        out += "BEGIN:VEVENT\r\n";
        ++written;
        if (roll < 80) {  // a single timed event
            const TimeForm form = pickTimeForm(random);
            common(id, words(random, 2 + random.below(3)));
            line(out, timeProperty("DTSTART", form, day, minute));
            if (random.percent(80))
                line(out, timeProperty("DTEND", form, day, minute + length));
            else
                line(out, "DURATION:PT" + std::to_string(length) + "M");
            alarm();
            out += "END:VEVENT\r\n";
            continue;
        }
        if (roll < 90) {  // all day, one to five days
            const int days = 1 + random.below(5);
            common(id, "Away: " + words(random, 2));
            line(out, "DTSTART;VALUE=DATE:" + dateText(day));
            if (random.percent(75))
                line(out, "DTEND;VALUE=DATE:" + dateText(day + days));
            else
                line(out, "DURATION:P" + std::to_string(days) + "D");
            out += "END:VEVENT\r\n";
            continue;
        }

        // A series; some of them with overrides that follow.
        const TimeForm form = pickTimeForm(random);
        common(id, "Series " + words(random, 2));
        const bool allDay = random.percent(8);
        if (allDay) {
            line(out, "DTSTART;VALUE=DATE:" + dateText(day));
            line(out, "DTEND;VALUE=DATE:" + dateText(day + 1));
        } else {
            line(out, timeProperty("DTSTART", form, day, minute));
            line(out, timeProperty("DTEND", form, day, minute + length));
        }
        const int kind = random.below(100);
        int stepDays = 7;  // the distance of plain occurrences, for EXDATEs and overrides
        int occurrences = 0;
        std::string rule;
        bool plain = false;  // every occurrence stepDays apart from DTSTART
        if (kind < 50) {
            const int interval = 1 + random.below(2);
            stepDays = 7 * interval;
            rule = "FREQ=WEEKLY";
            if (interval > 1) rule += ";INTERVAL=" + std::to_string(interval);
            if (random.percent(30)) {
                rule += random.percent(50) ? ";BYDAY=MO,WE" : ";BYDAY=TU,TH,FR";
                rule += ";WKST=MO";
            } else {
                plain = true;
            }
            occurrences = 8 + random.below(52);
        } else if (kind < 70) {
            const int interval = 1 + random.below(3);
            stepDays = interval;
            rule = "FREQ=DAILY";
            if (interval > 1) rule += ";INTERVAL=" + std::to_string(interval);
            plain = true;
            occurrences = 3 + random.below(28);
        } else if (kind < 90) {
            rule = "FREQ=MONTHLY";
            rule += random.percent(50) ? ";BYDAY=2TU"
                                       : ";BYMONTHDAY=" + std::to_string(1 + random.below(28));
            occurrences = 6 + random.below(30);
        } else {
            rule = "FREQ=YEARLY";
            occurrences = 3 + random.below(18);
        }
        const int ending = random.below(100);
        const bool daily = kind >= 50 && kind < 70;
        if (ending < 58) {
            // UNTIL about `occurrences` steps on; in UTC for zoned times, as the standard asks.
            const long until = day + static_cast<long>(occurrences) * stepDays;
            if (allDay)
                rule += ";UNTIL=" + dateText(until);
            else
                rule += ";UNTIL=" + dateTimeText(until, 23 * 60, form.tzid || form.utc);
        } else if (ending < 97 || daily) {
            rule += ";COUNT=" + std::to_string(occurrences);
        } else {
            occurrences = 400;  // no end; overrides and EXDATEs stay within the first ones
        }
        line(out, "RRULE:" + rule);

        const TimeForm dateForm = allDay ? TimeForm{nullptr, false} : form;
        auto occurrenceText = [&](int index) {
            const long at = day + static_cast<long>(index) * stepDays;
            if (allDay) return ";VALUE=DATE:" + dateText(at);
            std::string text = dateForm.tzid ? std::string(";TZID=") + dateForm.tzid : "";
            return text + ":" + dateTimeText(at, minute, dateForm.utc);
        };
        if (plain && random.percent(30)) {
            const int exceptions = 1 + random.below(3);
            for (int i = 0; i < exceptions; ++i)
                line(out, "EXDATE" + occurrenceText(1 + random.below(occurrences - 1)));
        }
        if (plain && !allDay && random.percent(5))
            line(out, timeProperty("RDATE", form, day + 3, minute + 60));
        alarm();
        out += "END:VEVENT\r\n";

        if (!plain || allDay || written >= shape.events || !random.percent(35)) continue;
        const int overrides = 1 + random.below(2);
        for (int i = 0; i < overrides && written < shape.events; ++i) {
            const int index = 1 + random.below(occurrences - 1);
            const long at = day + static_cast<long>(index) * stepDays;
            out += "BEGIN:VEVENT\r\n";
            ++written;
            line(out, "UID:" + id);
            line(out, "DTSTAMP:20260101T000000Z");
            line(out, "RECURRENCE-ID" + occurrenceText(index));
            const int moved = random.below(3);
            const long newDay = at + (moved == 0 ? 1 : 0);
            const int newMinute = moved != 1 ? minute : minute >= 60 ? minute - 60 : minute + 60;
            line(out, timeProperty("DTSTART", form, newDay, newMinute));
            line(out, timeProperty("DTEND", form, newDay, newMinute + length));
            if (moved == 2) line(out, "STATUS:CANCELLED");
            line(out, "SUMMARY:Series moved " + words(random, 1));
            out += "END:VEVENT\r\n";
        }
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

// One file of a calendar split for a folder: its name and its text.
struct FolderFile {
    std::string name;
    std::string text;
};

// `calendar` (a generated one) split the way sync tools keep a calendar as a folder: one file per
// UID, holding the events of that UID (a series and its overrides) after every zone of the
// calendar, named by the UID. The files come in the order their UIDs are first met.
inline std::vector<FolderFile> splitByUid(std::string_view calendar) {
    auto components = [&](std::string_view kind, auto&& each) {
        const std::string begin = "BEGIN:" + std::string(kind) + "\r\n";
        const std::string end = "END:" + std::string(kind) + "\r\n";
        for (std::size_t at = calendar.find(begin); at != std::string_view::npos;
             at = calendar.find(begin, at)) {
            const std::size_t stop = calendar.find(end, at) + end.size();
            each(calendar.substr(at, stop - at));
            at = stop;
        }
    };
    std::string zones;
    components("VTIMEZONE", [&](std::string_view zone) { zones.append(zone); });
    std::vector<FolderFile> files;
    std::map<std::string, std::size_t, std::less<>> fileOfUid;
    components("VEVENT", [&](std::string_view event) {
        const std::size_t uidAt = event.find("\r\nUID:") + 6;
        const std::string_view uid = event.substr(uidAt, event.find("\r\n", uidAt) - uidAt);
        auto [it, added] = fileOfUid.try_emplace(std::string(uid), files.size());
        if (added) {
            files.push_back({std::string(uid) + ".ics",
                             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                             "PRODID:-//Dorvane//Generated calendar//EN\r\n" +
                                 zones});
        }
        files[it->second].text.append(event);
    });
    for (FolderFile& file : files) file.text += "END:VCALENDAR\r\n";
    return files;
}

}  // namespace dorvane::bench
