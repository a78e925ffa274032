#pragma once

#include <string_view>

#include "desktop/PrivateDesktopStore.h"

namespace dorvane::test {

// The calendars every test program of the desktop store starts with, seeded before the
// store's services start: "Personal" (the store's own) holds kPersonalCalendar; two local
// calendars share the name "Work"; "Old" is disabled; "Holidays" is a web calendar.
inline constexpr std::string_view kPersonalCalendar =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Dorvane tests//EN\r\n"
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Example/Fixed+0530\r\n"
    "BEGIN:STANDARD\r\n"
    "DTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0530\r\n"
    "TZOFFSETTO:+0530\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    // A zone described for 2018 to 2020 only, by the Windows name of Paris's zone.
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Romance Standard Time\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "DTSTART:20180325T020000\r\n"
    "TZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20200329T010000Z\r\n"
    "END:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\n"
    "DTSTART:20181028T030000\r\n"
    "TZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20201025T010000Z\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    // Weekly from 2 March: 16 March cancelled, 23 March moved to the 24th, 6 April moved to June,
    // 13 April moved to the 14th and cancelled there.
    "BEGIN:VEVENT\r\n"
    "UID:team@dorvane.test\r\n"
    "SUMMARY:Team meeting\r\n"
    "LOCATION:Room 1\r\n"
    "DTSTART;TZID=Europe/Berlin:20260302T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20260302T110000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=8\r\n"
    "EXDATE;TZID=Europe/Berlin:20260316T100000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:team@dorvane.test\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20260323T100000\r\n"
    "SUMMARY:Team meeting (moved)\r\n"
    "LOCATION:Room 2\r\n"
    "DTSTART;TZID=Europe/Berlin:20260324T140000\r\n"
    "DTEND;TZID=Europe/Berlin:20260324T150000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:team@dorvane.test\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20260406T100000\r\n"
    "SUMMARY:Team meeting (summer)\r\n"
    "DTSTART;TZID=Europe/Berlin:20260601T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20260601T110000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:team@dorvane.test\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20260413T100000\r\n"
    "SUMMARY:Team meeting (cancelled)\r\n"
    "STATUS:CANCELLED\r\n"
    "DTSTART;TZID=Europe/Berlin:20260414T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20260414T110000\r\n"
    "END:VEVENT\r\n"
    // All day over the change of clocks of 29 March.
    "BEGIN:VEVENT\r\n"
    "UID:trip@dorvane.test\r\n"
    "SUMMARY:Spring trip\r\n"
    "DTSTART;VALUE=DATE:20260328\r\n"
    "DTEND;VALUE=DATE:20260331\r\n"
    "END:VEVENT\r\n"
    // A zone only this calendar defines.
    "BEGIN:VEVENT\r\n"
    "UID:call@dorvane.test\r\n"
    "SUMMARY:Call with Pune\r\n"
    "DTSTART;TZID=Example/Fixed+0530:20260310T150000\r\n"
    "DTEND;TZID=Example/Fixed+0530:20260310T160000\r\n"
    "END:VEVENT\r\n"
    // Floating: 9:00 wherever the user is.
    "BEGIN:VEVENT\r\n"
    "UID:dentist@dorvane.test\r\n"
    "SUMMARY:Dentist\r\n"
    "DTSTART:20260312T090000\r\n"
    "DTEND:20260312T093000\r\n"
    "END:VEVENT\r\n"
    // In July, after the rules of its zone end; its place written empty.
    "BEGIN:VEVENT\r\n"
    "UID:summer@dorvane.test\r\n"
    "SUMMARY:Summer in Paris\r\n"
    "LOCATION:\r\n"
    "DESCRIPTION:\r\n"
    "DTSTART;TZID=Romance Standard Time:20260707T140000\r\n"
    "DTEND;TZID=Romance Standard Time:20260707T150000\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

inline constexpr std::string_view kWorkCalendar =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Dorvane tests//EN\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:review@dorvane.test\r\n"
    "SUMMARY:Review\r\n"
    "DTSTART:20260305T080000Z\r\n"
    "DTEND:20260305T090000Z\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Seeds the calendars above and starts the store's bus.
inline void seedAndStart(PrivateDesktopStore& store) {
    store.setPersonalCalendar(kPersonalCalendar);
    store.addLocalCalendar("work-here", "Work", kWorkCalendar);
    store.addSourceFile("archive", "[Data Source]\nDisplayName=Archive\nEnabled=true\nParent=\n");
    store.addLocalCalendar("work-archived", "Work", kWorkCalendar, true, "archive");
    store.addLocalCalendar("old", "Old", kWorkCalendar, false);
    store.addSourceFile("holidays",
                        "[Data Source]\nDisplayName=Holidays\nEnabled=true\nParent=webcal-stub\n\n"
                        "[Calendar]\nBackendName=webcal\n\n"
                        "[WebDAV Backend]\nResourceUri=http://127.0.0.1:9/holidays.ics\n");
    store.start();
}

}  // namespace dorvane::test
