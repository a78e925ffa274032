// The hand reader of plainly written events against libical's reading (readEvents): whatever it
// takes it reads exactly as libical does, field by field, and it leaves every event in which
// libical finds a problem to libical.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/ics/IcsEventReader.h"
#include "calendar/ics/IcsScanner.h"
#include "support/CalendarGenerator.h"
#include "support/TestSupport.h"

namespace dorvane::ics {
namespace {

// The zone's identifier is appended because the iCalendar text of a time carries no TZID: 09:00 in
// Berlin and 09:00 in New York would otherwise compare equal. A null time gives "-", and a time
// with no zone ends in a bare "@".
std::string timeText(const icaltimetype& t) {
    if (icaltime_is_null_time(t)) return "-";
    // libical's getter takes a non-const pointer while the time holds a const one, hence the cast.
    const char* zone = t.zone ? icaltimezone_get_tzid(const_cast<icaltimezone*>(t.zone)) : "";
    return std::string(icaltime_as_ical_string(t)) + "@" + (zone ? zone : "?");
}

// Flattens an event into one line, so that a single string comparison covers the fields and a
// failure shows both readings whole. Absent and empty stay distinct where the readers could
// differ: no location gives "(none)" but an empty one gives nothing, and missing details give
// "(null)" rather than a description of "(none)".
std::string describe(const IcsEvent& e) {
    std::string text =
        e.title + "|" + e.location.value_or("(none)") + "|" + timeText(e.start) + "|" +
        (e.end ? timeText(*e.end) : "-") + "|" +
        (e.duration ? icaldurationtype_as_ical_string(*e.duration) : "-") + "|" +
        (e.allDay ? "day" : "time") + (e.cancelled ? "|cancelled" : "") +
        (e.isOverride ? "|override " + timeText(e.recurrenceId) : "") + "|" + e.uid + "|line " +
        std::to_string(e.line) + "|details " +
        (e.details ? e.details->uid + "|" + e.details->description.value_or("(none)") : "(null)");
    // Rules and exception dates are written in stored order, so a reading that merely reorders
    // them counts as different.
    for (const std::string& rule : e.rules) text += "|rule " + rule;
    for (const icaltimetype& t : e.exdates) text += "|exdate " + timeText(t);
    // A count is enough for the extra dates, since an event with an RDATE is expected to be left
    // to libical and so never compared.
    text += "|" + std::to_string(e.rdates.size()) + " rdates";
    return text;
}

// The zones and the events of a calendar text, as the file reader finds them.
struct ScannedCalendar {
    // Holds every zone that was read, for freeing. The map alone would not do: a second zone with
    // the same TZID replaces the first one's entry there.
    std::vector<icaltimezone*> owned;
    ZonesByTzid zones;
    struct Event {
        std::string text;
        int line;
    };
    std::vector<Event> events;

    // Events are only copied out as text here and read later by the caller, once the zones are
    // collected, so an event may stand before the VTIMEZONE it names.
    explicit ScannedCalendar(const std::string& text) {
        IcsScanner scanner;
        scanner.scan(text, [&](const IcsScanner::Component& c) {
            const std::string part = text.substr(c.textBegin, c.textEnd - c.textBegin);
            if (c.kind == "VEVENT") events.push_back({part, c.line});
            if (c.kind != "VTIMEZONE") return;
            std::string tzid;
            std::optional<std::string> problem;
            // A zone that cannot be read adds no entry, and its problem text is dropped.
            if (icaltimezone* zone = readZone(part, tzid, problem)) {
                owned.push_back(zone);
                zones[tzid] = zone;
            }
        });
    }
    ~ScannedCalendar() {
        // The 1 has libical release the zone structure itself along with its contents. Times read
        // with these zones point to them, so the calendar must outlive its events, also while they
        // are being described.
        for (icaltimezone* zone : owned) icaltimezone_free(zone, 1);
    }
    // A copy would hold the same zone pointers and free them a second time.
    ScannedCalendar(const ScannedCalendar&) = delete;
    ScannedCalendar& operator=(const ScannedCalendar&) = delete;
};

// Reads every event of `text` both ways; where the hand reader takes one, libical must read
// the same single event without a problem. The share of events the hand reader takes.
double expectSameEvents(const std::string& text, const char* name) {
    // Keeps libical from aborting the whole test run on malformed input, which some of the texts
    // contain on purpose.
    icalerror_set_errors_are_fatal(0);
    ScannedCalendar calendar(text);
    std::size_t taken = 0;
    for (const ScannedCalendar::Event& event : calendar.events) {
        const std::optional<IcsEvent> plain =
            readPlainEvent(event.text, event.line, calendar.zones);
        // An event left to libical is no failure here; callers that care check the returned share
        // or test the taking themselves.
        if (!plain) continue;
        ++taken;
        SCOPED_TRACE(std::string(name) + ", event of line " + std::to_string(event.line));
        std::vector<SourceProblem> problems;
        const std::vector<IcsEvent> read =
            readEvents(event.text, event.line, calendar.zones, problems);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << problems.front().message;
        EXPECT_EQ(read.size(), 1u);
        // EXPECT_EQ lets the test go on after a failure, so an empty reading must be ruled out
        // before front().
        if (!read.empty()) {
            EXPECT_EQ(describe(*plain), describe(read.front()));
        }
    }
    // A text without events gives 0 instead of dividing by zero, which also makes a minimum share
    // fail. With 2850 of 3000 events taken the result is 0.95.
    return calendar.events.empty()
               ? 0.0
               : static_cast<double>(taken) / static_cast<double>(calendar.events.size());
}

TEST(IcsPlainEventReader, ReadsGeneratedAndFixtureEventsAsLibicalDoes) {
    for (std::uint64_t seed : {3u, 17u}) {
        bench::CalendarShape shape;
        shape.events = 3000;
        shape.seed = seed;
        // Nearly every generated event is plainly written; those with an RDATE are not taken.
        EXPECT_GT(expectSameEvents(bench::generateCalendar(shape), "generated"), 0.9);
    }
    for (const char* fixture :
         {"awkward-rules.ics", "recurrence.ics", "zones.ics", "boundaries.ics", "bad-value.ics",
          "ignorable-content.ics", "impossible-times.ics"}) {
        // Binary mode keeps the line endings as stored, since the scanner works on the raw text.
        std::ifstream in(test::fixturePath(std::string("calendars/") + fixture), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The share is ignored: the fixtures need only agree wherever the hand reader takes an
        // event.
        expectSameEvents(text.str(), fixture);
    }
}

// Written forms at the edge of the plain one: each is either taken and read as libical reads
// it, or left to libical.
TEST(IcsPlainEventReader, TakesOnlyWhatItReadsAsLibicalDoes) {
    struct Case {
        const char* name;
        // Must end with a line break, because END:VEVENT is appended directly.
        const char* lines;  // of the event, between BEGIN:VEVENT and END:VEVENT
        bool taken;
    };
    // Each case extends an event starting at 09:00 Berlin time on 10 March 2026, so a DTEND of
    // 08:00 that day lies before the start. Unfolding drops the line break and one space or tab:
    // "Long ti", "tle wi" and "th folds" join to "Long title with folds".
    const Case cases[] = {
        {"escapes in texts", "SUMMARY:a\\, b\\; c\\\\d\\ne\\Nf\r\nLOCATION:x\\,y\r\n", true},
        {"an escape of unclear meaning", "SUMMARY:tab\\there\r\n", false},
        {"commas and semicolons unescaped", "SUMMARY:a, b; c\r\nLOCATION:x,y\r\n", true},
        {"an empty location and summary", "SUMMARY:\r\nLOCATION:\r\n", true},
        {"a description with escapes", "DESCRIPTION:Bring\\nthe \\, notes\r\n", true},
        {"a repeated description", "DESCRIPTION:one\r\nDESCRIPTION:two\r\n", false},
        {"names in lower case", "summary:Low\r\nstatus:CANCELLED\r\n", true},
        {"folded lines", "SUMMARY:Long ti\r\n tle wi\r\n\tth folds\r\n", true},
        {"an alarm with parameters", "BEGIN:VALARM\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n",
         true},
        {"a list of exceptions",
         "RRULE:FREQ=DAILY\r\nEXDATE;TZID=Europe/Berlin:20260311T090000,"
         "20260312T090000\r\nEXDATE:20260313T080000Z\r\n",
         true},
        {"an override",
         "RECURRENCE-ID;TZID=Europe/Berlin:20260311T090000\r\n"
         "RRULE:FREQ=DAILY\r\n",
         true},
        {"a rule written loosely", "RRULE:freq=weekly;byday=mo,we;interval=2\r\n", true},
        {"a duration", "DURATION:P1DT2H\r\n", true},
        {"a repeated summary", "SUMMARY:one\r\nSUMMARY:two\r\n", false},
        {"a parameter on a text", "SUMMARY;LANGUAGE=de:Treffen\r\n", false},
        {"an attendee", "ATTENDEE;CN=Someone:mailto:someone@example.org\r\n", false},
        {"an unknown zone", "DTEND;TZID=Nowhere/Land:20260310T100000\r\n", false},
        {"an end before the start", "DTEND;TZID=Europe/Berlin:20260310T080000\r\n", false},
        {"a negative duration", "DURATION:-PT1H\r\n", false},
        {"an unreadable rule", "RRULE:FREQ=SOMETIMES\r\n", false},
        {"an unknown status", "STATUS:MAYBE\r\n", false},
        {"an RDATE", "RDATE:20260401T100000Z\r\n", false},
        {"a date without VALUE", "DTEND:20260311\r\n", false},
        {"a day that is not", "EXDATE;VALUE=DATE:20260230\r\n", false},
        {"an error line written out", "X-LIC-ERROR:made up\r\n", false},
        {"a quoted parameter", "DTEND;TZID=\"Europe/Berlin\":20260310T100000\r\n", false},
    };
    icalerror_set_errors_are_fatal(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n") +
            bench::generator_detail::kBerlin +
            "BEGIN:VEVENT\r\nUID:case@test\r\nDTSTART;TZID=Europe/Berlin:20260310T090000\r\n" +
            c.lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
        ScannedCalendar calendar(text);
        // Fatal, unlike the checks below, because front() needs an event.
        ASSERT_EQ(calendar.events.size(), 1u);
        const ScannedCalendar::Event& event = calendar.events.front();
        const std::optional<IcsEvent> plain =
            readPlainEvent(event.text, event.line, calendar.zones);
        EXPECT_EQ(plain.has_value(), c.taken);
        // Compares the two readings if the event was taken; for a case left to libical, the check
        // above is the whole test.
        expectSameEvents(text, c.name);
    }
}

}  // namespace
}  // namespace dorvane::ics
