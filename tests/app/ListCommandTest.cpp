#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ListCommandTest : public ::testing::Test {
protected:
    test::PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};
    test::TemporaryFolder folder;
    fs::path settings = folder / "settings.json";

    ListCommandTest() {
        test::writeFile(settings, test::readFile(test::fixturePath("list/settings.json")));
    }
    ~ListCommandTest() override { clock::pinNow(std::nullopt); }

    static std::string source(const char* name) { return test::fixturePath(name).string(); }

    // `dorvane list` over the two calendars of the fixtures and the given options.
    Outcome list(std::vector<std::string> options, bool withSources = true) {
        std::vector<std::string> args{"list", "--settings", settings.string()};
        if (withSources) {
            for (const char* name : {"list/work.ics", "list/home.ics"}) {
                args.push_back("--source");
                args.push_back(source(name));
            }
        }
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream out, err;
        Outcome run;
        run.status = cli::runCommand(args, out, err).value_or(-1);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // The list of the calendar of year 9999 over ranges that end on its last day and past it.
    void expectRangesReachUpTo31December9999(const std::string& december);
};

const char* const kMarch =
    "Monday, 2 March 2026\n"
    "Gastroscopy [10:00 - 11:30] (No Location)\n"
    "Graduation [19:00 - 21:00] (Seattle Center Arena)\n"
    "\n"
    "Tuesday, 3 March 2026\n"
    "Dr. Pellow working [All Day] (Cathouse)\n"
    "\n"
    "Wednesday, 4 March 2026\n"
    "Dr. Pellow working [All Day] (Cathouse)\n"
    "\n"
    "Saturday, 7 March 2026\n"
    "Lunch & <Talk> [12:00 - 13:00] (Caf\u00e9 Nord)\n"
    "\n";

TEST_F(ListCommandTest, WritesEachFormatAsItsGoldenFile) {
    const std::pair<const char*, const char*> formats[] = {
        {"text", "list/march.txt"},
        {"html", "list/march.html"},
        {"rtf", "list/march.rtf"},
        {"styled-html", "list/march.styled.html"}};
    for (const auto& [format, golden] : formats) {
        SCOPED_TRACE(format);
        const Outcome run =
            list({"--from", "2026-03-01", "--to", "2026-03-31", "--format", format});
        EXPECT_EQ(run.status, cli::kSuccess);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, test::readFile(test::fixturePath(golden)));
    }
    EXPECT_EQ(list({"--from", "2026-03-01", "--to", "2026-03-31"}).out, kMarch)
        << "text is the default format";
}

TEST_F(ListCommandTest, OptionsNarrowTheList) {
    struct Case {
        const char* label;
        std::vector<std::string> options;
        std::string expected;
    };
    const std::string from = "2026-03-01";
    const Case cases[] = {
        {"calendar by title",
         {"--from", from, "--to", "2026-03-31", "--calendar", "Home"},
         "Monday, 2 March 2026\nGraduation [19:00 - 21:00] (Seattle Center Arena)\n\n"},
        {"calendar by identifier",
         {"--from", from, "--to", "2026-03-31", "--calendar",
          fs::canonical(test::fixturePath("list/home.ics")).string()},
         "Monday, 2 March 2026\nGraduation [19:00 - 21:00] (Seattle Center Arena)\n\n"},
        {"--to includes its whole day",
         {"--from", "2026-03-02", "--to", "2026-03-02"},
         "Monday, 2 March 2026\nGastroscopy [10:00 - 11:30] (No Location)\n"
         "Graduation [19:00 - 21:00] (Seattle Center Arena)\n\n"},
        {"--from starts at the beginning of its day",
         {"--from", "2026-03-07", "--to", "2026-03-07"},
         "Saturday, 7 March 2026\nLunch & <Talk> [12:00 - 13:00] (Caf\u00e9 Nord)\n\n"},
        {"--months ends before a day one month on",
         {"--from", "2026-03-02", "--months", "1", "--location", "Cathouse"},
         "Tuesday, 3 March 2026\nDr. Pellow working [All Day] (Cathouse)\n\n"
         "Wednesday, 4 March 2026\nDr. Pellow working [All Day] (Cathouse)\n\n"},
        {"--months reaching the next month",
         {"--from", "2026-03-03", "--months", "2", "--location", "Cathouse", "--weekdays", "thu"},
         "Thursday, 2 April 2026\nLate [10:00 - 11:00] (Cathouse)\n\n"},
        {"weekdays in any case",
         {"--from", from, "--to", "2026-03-31", "--weekdays", "WED,Sat"},
         "Wednesday, 4 March 2026\nDr. Pellow working [All Day] (Cathouse)\n\n"
         "Saturday, 7 March 2026\nLunch & <Talk> [12:00 - 13:00] (Caf\u00e9 Nord)\n\n"},
        {"No Location names the entries without one",
         {"--from", from, "--to", "2026-03-31", "--location", "No Location"},
         "Monday, 2 March 2026\nGastroscopy [10:00 - 11:30] (No Location)\n\n"},
        {"locations are exact and repeatable",
         {"--from", from, "--to", "2026-03-31", "--location", "cathouse", "--location",
          "Seattle Center Arena"},
         "Monday, 2 March 2026\nGraduation [19:00 - 21:00] (Seattle Center Arena)\n\n"},
        {"an empty range", {"--from", "2026-05-01", "--to", "2026-05-31"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome run = list(c.options);
        EXPECT_EQ(run.status, cli::kSuccess) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST_F(ListCommandTest, WithoutDatesRunsFromNowForTheStoredInterval) {
    clock::pinNow(test::at("2026-03-03T12:00:00Z"));
    // The all-day event under way at noon is listed with both its days; EndDateInterval
    // (registered default 3 months) reaches April.
    const Outcome run = list({"--location", "Cathouse"});
    EXPECT_EQ(run.status, cli::kSuccess);
    EXPECT_EQ(run.out,
              "Tuesday, 3 March 2026\nDr. Pellow working [All Day] (Cathouse)\n\n"
              "Wednesday, 4 March 2026\nDr. Pellow working [All Day] (Cathouse)\n\n"
              "Thursday, 2 April 2026\nLate [10:00 - 11:00] (Cathouse)\n\n");

    test::writeFile(settings, "{\"EndDateInterval\": 0}");
    EXPECT_EQ(list({"--location", "Seattle Center Arena"}).out, "");
}

TEST_F(ListCommandTest, WeekdayNamesFollowTheLocalesWeek) {
    // en_US counts weeks from Sunday, en_GB from Monday: "mon" means Monday in both.
    for (const char* locale : {"en_US", "en_GB"}) {
        SCOPED_TRACE(locale);
        test::PinnedLocaleAndZone inLocale(locale, "Europe/Berlin");
        const Outcome run = list({"--from", "2026-03-01", "--to", "2026-03-31", "--weekdays", "mon",
                                  "--calendar", "Work"});
        EXPECT_EQ(run.status, cli::kSuccess);
        EXPECT_NE(run.out.find("Gastroscopy [10:00 - 11:30]"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Pellow"), std::string::npos) << run.out;
    }
}

TEST_F(ListCommandTest, UsageErrorsPrintOneLineAndNothingElse) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"},         {"--from"},
        {"--from", "2026-02-30"}, {"--from", "2026-3-1"},
        {"--to", "tomorrow"},     {"--to", "2026-03-31", "--months", "1"},
        {"--months", "-1"},       {"--months", "1201"},
        {"--months", "2x"},       {"--calendar", "No Such Calendar"},
        {"--calendar", "home"},   {"--format", "pdf"},
        {"--weekdays", "funday"}, {"--weekdays", "mon,,tue"},
        {"--weekdays", ""},       {"--settings"},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        const Outcome run = list(options);
        EXPECT_EQ(run.status, cli::kUsageError);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("dorvane list: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(ListCommandTest, AnUnreadableSourceFailsButTheOthersAreListed) {
    for (const char* bad : {"list/broken.ics", "list/missing.ics"}) {
        SCOPED_TRACE(bad);
        const Outcome run = list({"--source", source("list/work.ics"), "--source", source(bad),
                                  "--from", "2026-03-07", "--to", "2026-03-07"},
                                 false);
        EXPECT_EQ(run.status, cli::kSourceFailed);
        EXPECT_EQ(run.out,
                  "Saturday, 7 March 2026\nLunch & <Talk> [12:00 - 13:00] (Caf\u00e9 Nord)\n\n");
        EXPECT_NE(run.err.find(fs::path(bad).filename().string()), std::string::npos) << run.err;
    }
}

TEST_F(ListCommandTest, NeverWritesTheSettings) {
    const std::string before = test::readFile(settings);
    const auto modified = fs::last_write_time(settings);
    EXPECT_EQ(list({"--from", "2026-03-01", "--weekdays", "mon", "--calendar", "Home"}).status,
              cli::kSuccess);
    EXPECT_EQ(test::readFile(settings), before);
    EXPECT_EQ(fs::last_write_time(settings), modified);

    fs::remove(settings);
    EXPECT_EQ(list({"--from", "2026-03-01"}).status, cli::kSuccess);
    EXPECT_FALSE(fs::exists(settings)) << "a missing settings file is not created";
}

TEST_F(ListCommandTest, HelpDescribesEveryOption) {
    const Outcome run = list({"--help"});
    EXPECT_EQ(run.status, cli::kSuccess);
    for (const char* option :
         {"--source", "--calendar", "--from", "--to", "--months", "--weekdays", "--location",
          "--format", "--settings", "styled-html", "\"No Location\""}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

// West of Greenwich the end of such a range lies in the year 10000 in UTC.
TEST_F(ListCommandTest, RangesReachUpTo31December9999AndNoFurther) {
    for (const auto& [zone, carols] : {std::pair{"Europe/Berlin", "18:00 - 19:00"},
                                       std::pair{"America/New_York", "12:00 - 13:00"}}) {
        SCOPED_TRACE(zone);
        test::PinnedLocaleAndZone inZone("en_GB", zone);
        expectRangesReachUpTo31December9999(std::string("Friday, 24 December 9999\nCarols [") +
                                            carols +
                                            "] (No Location)\n\n"
                                            "Friday, 31 December 9999\nLast day [All "
                                            "Day] (No Location)\n\n");
    }
}

void ListCommandTest::expectRangesReachUpTo31December9999(const std::string& december) {
    const std::string far = source("list/year-9999.ics");
    struct Case {
        const char* label;
        std::vector<std::string> options;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {"the last month, by --to",
         {"--from", "9999-12-01", "--to", "9999-12-31"},
         cli::kSuccess,
         december},
        {"the last month, by --months",
         {"--from", "9999-12-01", "--months", "1"},
         cli::kSuccess,
         december},
        {"the last months, by the stored interval",
         {"--from", "9999-10-01"},
         cli::kSuccess,
         december},
        {"a month past the last", {"--from", "9999-12-01", "--months", "2"}, cli::kUsageError, ""},
        {"a century past the last",
         {"--from", "9999-01-01", "--months", "1200"},
         cli::kUsageError,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> options{"--source", far};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Outcome run = list(options, false);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        if (c.status == cli::kUsageError) {
            EXPECT_NE(run.err.find("31 December 9999"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(ListCommandTest, DatesBeforeTheGregorianReformAreHeadedInTheGregorianCalendar) {
    // iCalendar dates are proleptic Gregorian: 14 October 1582 was a Thursday, and a timed and
    // an all-day event of that day share its heading.
    const Outcome run = list(
        {"--source", source("list/before-1582.ics"), "--from", "1582-10-14", "--to", "1582-10-15"},
        false);
    EXPECT_EQ(run.status, cli::kSuccess) << run.err;
    EXPECT_EQ(run.out,
              "Thursday, 14 October 1582\n"
              "Feast [All Day] (No Location)\n"
              "Council [9:53 - 10:53] (No Location)\n\n"
              "Friday, 15 October 1582\n"
              "Reform [All Day] (No Location)\n\n");
}

TEST_F(ListCommandTest, SettingsOfTheWrongShapeAreNamedOnceAndTheListGoesOn) {
    test::writeFile(settings, R"({"dateColor": "#zzzzzz", "eventColor": "#b02020",
        "detailsFont": "No Such Font 7", "dateStyle": 9, "allDayOutputFormat": 0,
        "locationOutputFormat": 4})");
    const std::vector<std::string> named = {
        "dateColor is ignored: \"#zzzzzz\"", "dateStyle is ignored: 9",
        "allDayOutputFormat is ignored: 0", "locationOutputFormat is ignored: 4"};
    const auto expectNamedOnce = [](const Outcome& run, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const auto first = run.err.find(name);
            EXPECT_NE(first, std::string::npos) << name << "\n" << run.err;
            EXPECT_EQ(run.err.find(name, first + 1), std::string::npos) << "said once: " << name;
        }
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), std::ssize(names)) << run.err;
    };
    const Outcome run = list({"--from", "2026-03-01", "--to", "2026-03-31"});
    EXPECT_EQ(run.status, cli::kSuccess);
    EXPECT_EQ(run.out, kMarch) << "each ignored setting reads as its default";
    expectNamedOnce(run, named);  // a plain list has no fonts to ignore

    std::vector<std::string> styledNamed = named;
    styledNamed.emplace_back("detailsFont is ignored: no font \"No Such Font 7\"");
    const Outcome styled = list({"--from", "2026-03-01", "--to", "2026-03-31", "--format", "rtf"});
    EXPECT_EQ(styled.status, cli::kSuccess);
    expectNamedOnce(styled, styledNamed);
}

// A setting of another type than its own, or a number outside its range, is named with what is
// used in its place, and the list is the one of the default; what it quotes of the file reaches
// no terminal raw.
TEST_F(ListCommandTest, SettingsOfTheWrongTypeAreNamedAndTheirDefaultsUsed) {
    clock::pinNow(test::at("2026-03-03T12:00:00Z"));
    struct Case {
        std::string setting;  // one member of the settings file
        std::string message;  // what is said of it
    };
    const Case cases[] = {
        {R"("EndDateInterval": "abc")",
         R"(EndDateInterval is ignored: "abc" is not a whole number from 0 to 1200; 3 is used)"},
        {R"("EndDateInterval": 5000)",
         "EndDateInterval is ignored: 5000 is not a whole number from 0 to 1200; 3 is used"},
        {R"("EndDateInterval": 2.5e300)", "EndDateInterval is ignored: 2.5e+300 is not"},
        {R"("dateFontSize": -5)",
         "dateFontSize is ignored: -5 is not a whole number from 1 to 1000; 16 is used"},
        {R"("detailFontSize": "big")", R"(detailFontSize is ignored: "big" is not a whole number)"},
        {R"("basicFontSize": [12])", "basicFontSize is ignored: [12] is not a whole number"},
        {R"("dateStyle": "long")",
         R"(dateStyle is ignored: "long" is not a whole number; 0 is used)"},
        {R"("allDayOutputFormat": 9)", "allDayOutputFormat is ignored: 9 is not one of 1 to 3"},
        {R"("locationOutputFormat": null)", "locationOutputFormat is ignored: null is not"},
        {R"("OutputType": "html")", R"(OutputType is ignored: "html" is not a whole number)"},
        {R"("UseDesktopCalendars": "yes")",
         R"(UseDesktopCalendars is ignored: "yes" is not a whole number; 1 is used)"},
        {R"("SyncRequestDeadline": -1)",
         "SyncRequestDeadline is ignored: -1 is not a whole number from 1 to 86400; 60 is used"},
        {R"("MonState": [1])", "MonState is ignored: [1] is not a whole number; 1 is used"},
        {R"("StartDate": 12)",
         "StartDate is ignored: 12 is not a date and time (2026-12-17T09:30:00Z); the present "
         "moment is used"},
        {R"("weekdayMasterArray": "mon")",
         R"(weekdayMasterArray is ignored: "mon" is not a list of whole numbers; 1, 2, 3, 4, 5, 6, 7 is used)"},
        {R"("CurrentCalendars": {"a": 1})",
         R"(CurrentCalendars is ignored: {"a":1} is not a list of texts; none is used)"},
        {R"("dateFont": 12)", R"(dateFont is ignored: 12 is not a text; "Helvetica" is used)"},
        {R"("CalendarSources": "/home/ada/cal.ics")",
         R"(CalendarSources is ignored: "/home/ada/cal.ics" is not a list of texts (paths))"},
        // Control characters are quoted escaped.
        {R"("dateColor": "\u001b]0;owned\u0007\u009b2J\u007f")",
         R"(dateColor is ignored: "\u001b]0;owned\u0007\u009b2J\u007f" is not a colour)"},
        {R"("EndDateInterval": "\u001b[2J")",
         R"(EndDateInterval is ignored: "\u001b[2J" is not a whole number)"},
    };
    test::writeFile(settings, "{}");
    const std::vector<std::string> range = {"--from", "2026-03-01", "--to", "2026-03-31"};
    const Outcome defaults = list(range);
    const Outcome defaultMonths = list({"--from", "2026-03-01"});
    std::vector<std::string> rtf = range;
    rtf.insert(rtf.end(), {"--format", "rtf"});
    const Outcome defaultRtf = list(rtf);
    ASSERT_EQ(defaults.err, "");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.setting);
        test::writeFile(settings, "{" + item.setting + "}");
        const Outcome run = list(range);
        EXPECT_EQ(run.status, cli::kSuccess);
        EXPECT_TRUE(run.err.starts_with("dorvane: the setting ")) << run.err;
        EXPECT_NE(run.err.find(item.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(run.out, defaults.out) << "the default is used";
        EXPECT_EQ(list({"--from", "2026-03-01"}).out, defaultMonths.out);
        EXPECT_EQ(list(rtf).out, defaultRtf.out);
    }
}

TEST_F(ListCommandTest, AListCutAtItsMostEntriesSaysFromWhereItIsIncomplete) {
    // A series of ten-year all-day events, a new one each day: some 2.6 million day entries in
    // two years, cut at two million.
    const fs::path calendar = folder / "long-days.ics";
    test::writeFile(calendar, test::calendarText(test::eventText(
                                  "1",
                                  "DTSTART;VALUE=DATE:20200101\r\nDTEND;VALUE=DATE:20300101\r\n"
                                  "RRULE:FREQ=DAILY\r\n",
                                  "x")));
    const Outcome run =
        list({"--source", calendar.string(), "--from", "2026-01-01", "--to", "2027-12-31"}, false);
    EXPECT_EQ(run.status, cli::kSourceFailed);
    EXPECT_FALSE(run.out.empty()) << "what was listed is printed";
    EXPECT_NE(run.err.find("dorvane list: the list stops at 2000000 day entries: from "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" 2026 on, entries are missing"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace dorvane
