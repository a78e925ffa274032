// The list for programs, chats and finding things: JSON and JSON lines against the schema in
// docs/, Markdown read back by a real Markdown renderer, search by text in two locales, and what
// a person without calendars, or naming a calendar that is not there, is told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using ::testing::HasSubstr;

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ListForScripts : public ::testing::Test {
protected:
    test::PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};
    test::TemporaryFolder folder;
    fs::path settings = folder / "settings.json";

    static std::string source(const char* name) {
        return fs::canonical(test::fixturePath(name)).string();
    }

    ListForScripts() { test::writeFile(settings, "{}"); }

    // `command` (list or calendars) over `sources` of the fixtures, without the desktop's store.
    Outcome run(const std::string& command, std::vector<std::string> options,
                const std::vector<const char*>& sources = {"list/work.ics", "list/home.ics",
                                                           "list/notes.ics"}) {
        std::vector<std::string> args{command, "--settings", settings.string(),
                                      "--no-desktop-store"};
        for (const char* name : sources) {
            args.push_back("--source");
            args.push_back(source(name));
        }
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream out, err;
        Outcome outcome;
        outcome.status = cli::runCommand(args, out, err).value_or(-1);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    Outcome march(const std::string& format, std::vector<std::string> more = {}) {
        std::vector<std::string> options{"--from",     "2026-03-01", "--to",
                                         "2026-03-31", "--format",   format};
        options.insert(options.end(), more.begin(), more.end());
        return run("list", options);
    }

    // Whether the JSON schema of docs/ accepts `text` as a document or as JSON lines.
    bool schemaAccepts(const std::string& text, const char* kind) {
        const fs::path file = folder / "list.json";
        test::writeFile(file, text);
        const std::string command = "/usr/bin/python3 '" +
                                    (test::sourceDir() / "tests/app/check-list-json.py").string() +
                                    "' '" + (test::sourceDir() / "docs/list.schema.json").string() +
                                    "' " + kind + " '" + file.string() + "'";
        const int status = std::system(command.c_str());
        const bool ran =
            WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
        EXPECT_TRUE(ran) << "the validator did not run (python3-jsonschema from scripts/setup.sh)";
        return ran && WEXITSTATUS(status) == 0;
    }
};

TEST_F(ListForScripts, JsonHoldsEveryEntryWithItsCalendarAndMatchesTheSchema) {
    const Outcome json = march("json");
    ASSERT_EQ(json.status, cli::kSuccess) << json.err;
    EXPECT_TRUE(schemaAccepts(json.out, "document"));
    const Json days = Json::parse(json.out);

    std::vector<std::string> dates;
    std::map<std::string, Json> byTitleAndDate;
    for (const Json& day : days) {
        dates.push_back(day["date"]);
        for (const Json& entry : day["entries"])
            byTitleAndDate[entry["title"].get<std::string>() + " " + dates.back()] = entry;
    }
    EXPECT_EQ(dates,
              (std::vector<std::string>{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-07",
                                        "2026-03-09", "2026-03-10", "2026-03-11"}));
    const std::string work = source("list/work.ics"), notes = source("list/notes.ics");
    struct Expected {
        const char* key;
        Json start, end, allDay, location, calendarTitle, calendarId, uid, longer;
    };
    const Expected expected[] = {
        {"Gastroscopy 2026-03-02", "2026-03-02T10:00:00+01:00", "2026-03-02T11:30:00+01:00", false,
         nullptr, "Work", work, "gastro@work", false},
        {"Dr. Pellow working 2026-03-03", "2026-03-03", "2026-03-04", true, "Cathouse", "Work",
         work, "pellow@work", true},
        {"Dr. Pellow working 2026-03-04", "2026-03-04", "2026-03-05", true, "Cathouse", "Work",
         work, "pellow@work", true},
        {"Graduation 2026-03-02", "2026-03-02T19:00:00+01:00", "2026-03-02T21:00:00+01:00", false,
         "Seattle Center Arena", "Home", source("list/home.ics"), "grad@home", false},
        {"Stand-up 2026-03-09", "2026-03-09T09:00:00+01:00", "2026-03-09T09:15:00+01:00", false, "",
         "Notes", notes, "standup@notes", false},
        {"Stra\u00dfenfest 2026-03-10", "2026-03-10", "2026-03-11", true, "Hauptstra\u00dfe 5",
         "Notes", notes, "fest@notes", false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        ASSERT_TRUE(byTitleAndDate.contains(e.key));
        const Json& entry = byTitleAndDate[e.key];
        EXPECT_EQ(entry["start"], e.start);
        EXPECT_EQ(entry["end"], e.end);
        EXPECT_EQ(entry["allDay"], e.allDay);
        EXPECT_EQ(entry["location"], e.location);
        EXPECT_EQ(entry["calendar"]["title"], e.calendarTitle);
        EXPECT_EQ(entry["calendar"]["id"], e.calendarId);
        EXPECT_EQ(entry["uid"], e.uid);
        EXPECT_EQ(entry["dayOfLongerEvent"], e.longer);
    }
    EXPECT_EQ(byTitleAndDate["Stand-up 2026-03-09"]["description"],
              "Bring the CAF\u00c9 receipts\nand the keys");
    EXPECT_EQ(byTitleAndDate["Gastroscopy 2026-03-02"]["description"], nullptr);
    // An event without UID has none in the list rather than an invented one.
    const auto withoutUid = std::find_if(byTitleAndDate.begin(), byTitleAndDate.end(),
                                         [](const auto& item) { return item.first[0] == '#'; });
    ASSERT_NE(withoutUid, byTitleAndDate.end());
    EXPECT_EQ(withoutUid->second["uid"], nullptr);

    // JSON lines: the same entries in the same order, each with its day's date.
    const Outcome lines = march("jsonl");
    ASSERT_EQ(lines.status, cli::kSuccess) << lines.err;
    EXPECT_TRUE(schemaAccepts(lines.out, "lines"));
    std::istringstream in(lines.out);
    std::string line;
    std::vector<Json> fromLines, fromDocument;
    while (std::getline(in, line)) fromLines.push_back(Json::parse(line));
    for (const Json& day : days) {
        for (Json entry : day["entries"]) {
            entry["date"] = day["date"];
            fromDocument.push_back(entry);
        }
    }
    EXPECT_EQ(fromLines, fromDocument);

    // The validator itself turns away what breaks the shape.
    Json broken = days;
    broken[0]["entries"][0]["location"] = 5;
    EXPECT_FALSE(schemaAccepts(broken.dump(), "document"));
    EXPECT_FALSE(schemaAccepts("{\"title\": \"no more\"}\n", "lines"));
}

TEST_F(ListForScripts, JsonIsTheSameWhateverTheDisplaySettings) {
    const std::string plain = march("json").out;
    test::writeFile(settings,
                    R"({"allDayOutputFormat": 3, "locationOutputFormat": 3, "dateStyle": 4})");
    const Outcome shaped = march("json");
    EXPECT_EQ(shaped.status, cli::kSuccess) << shaped.err;
    EXPECT_EQ(shaped.out, plain);
    // The text forms do follow them: the settings were read.
    EXPECT_THAT(march("text").out, ::testing::Not(HasSubstr("[All Day]")));
}

TEST_F(ListForScripts, JsonOfNoEntriesIsAnEmptyArray) {
    const Outcome json =
        run("list", {"--from", "2027-01-01", "--to", "2027-01-31", "--format", "json"});
    EXPECT_EQ(json.status, cli::kSuccess);
    EXPECT_EQ(json.out, "[]\n");
}

// The HTML a Markdown renderer (cmark-gfm, with the extensions of the usual forges) makes of
// `markdown`.
std::string rendered(const fs::path& folder, const std::string& markdown) {
    const fs::path file = folder / "list.md";
    test::writeFile(file, markdown);
    const std::string command =
        "cmark-gfm -e autolink -e strikethrough -e table -e tagfilter '" + file.string() + "'";
    std::string html;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            html.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << "cmark-gfm (scripts/setup.sh) did not run";
    }
    return html;
}

std::string htmlText(std::string_view text) {
    std::string html;
    for (char c : text) {
        if (c == '&')
            html += "&amp;";
        else if (c == '<')
            html += "&lt;";
        else if (c == '>')
            html += "&gt;";
        else if (c == '"')
            html += "&quot;";
        else
            html += c;
    }
    return html;
}

TEST_F(ListForScripts, MarkdownReadsBackAsTheTextListWithEveryCharacterAsWritten) {
    // The title and location of one fixture hold every character Markdown gives a meaning to.
    for (const char* settingsText :
         {"{}", R"({"allDayOutputFormat": 3, "locationOutputFormat": 2, "dateStyle": 2})"}) {
        SCOPED_TRACE(settingsText);
        test::writeFile(settings, settingsText);
        const Outcome text = march("text");
        const Outcome markdown = march("markdown");
        ASSERT_EQ(markdown.status, cli::kSuccess) << markdown.err;
        EXPECT_THAT(markdown.out, HasSubstr("## "));

        // Headings become level-two headings and lines bullets, each reading as the text list.
        std::string expected;
        std::istringstream lines(text.out);
        std::string line;
        bool heading = true;
        while (std::getline(lines, line)) {
            if (line.empty()) {
                if (!heading) expected += "</ul>\n";
                heading = true;
                continue;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (heading) {
                expected += "<h2>" + htmlText(line) + "</h2>\n<ul>\n";
                heading = false;
            } else {
                expected += "<li>" + htmlText(line) + "</li>\n";
            }
        }
        EXPECT_EQ(rendered(folder.path(), markdown.out), expected);
    }
}

TEST_F(ListForScripts, SearchIgnoresCaseAndAccentsInEnglishAndGerman) {
    struct Case {
        const char* text;
        std::set<std::string> titles;
    };
    const std::string markup =
        "# 1. *b* _e_ `c` [l](x) <i> &amp; ~s~ |t| \\ + - ! > {c} = , 2) ** __";
    const Case cases[] = {
        {"cafe", {"Lunch & <Talk>", "Stand-up"}},  // a location, and a description in capitals
        {"STRASSE", {"Stra\u00dfenfest"}},         // ß as ss, in the title and the location
        {"stra\u00dfe 5", {"Stra\u00dfenfest"}},
        {"gastro", {"Gastroscopy"}},
        {"the keys", {"Stand-up"}},  // the description's second line
        {"No Location", {}},         // what stands for a missing location is not searched
        {"<room>", {markup}},
        {"Nowhere", {}},
    };
    for (const char* locale : {"en_GB", "de_DE"}) {
        test::PinnedLocaleAndZone inLocale(locale, "Europe/Berlin");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.text);
            const Outcome found = march("jsonl", {"--search", c.text});
            EXPECT_EQ(found.status, cli::kSuccess) << found.err;
            std::set<std::string> titles;
            std::istringstream in(found.out);
            for (std::string line; std::getline(in, line);)
                titles.insert(Json::parse(line)["title"].get<std::string>());
            EXPECT_EQ(titles, c.titles);
        }
    }
}

TEST_F(ListForScripts, ACalendarNameThatNamesNoneIsAUsageErrorListingTheCalendars) {
    const Outcome run = march("text", {"--calendar", "Wrok"});
    EXPECT_EQ(run.status, cli::kUsageError);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("no calendar is named 'Wrok'"));
    EXPECT_EQ(run.err, "dorvane list: no calendar is named 'Wrok'; the calendars are: 'Work' (" +
                           source("list/work.ics") + "), 'Home' (" + source("list/home.ics") +
                           "), 'Notes' (" + source("list/notes.ics") + ")\n");
}

TEST_F(ListForScripts, WithoutAnyCalendarANewcomerIsToldWhereWeLookedAndHowToAddOne) {
    for (const char* command : {"list", "calendars"}) {
        SCOPED_TRACE(command);
        // No source named: the standard places of the private home, all empty.
        const Outcome run = this->run(command, {}, {});
        EXPECT_EQ(run.status, cli::kSuccess);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("no calendar was found"));
        EXPECT_THAT(run.err,
                    HasSubstr((fs::path(std::getenv("XDG_DATA_HOME")) / "calendars").string()));
        EXPECT_THAT(run.err, HasSubstr("--no-desktop-store"));
        EXPECT_THAT(run.err, HasSubstr("--source FILE.ics"));
        EXPECT_THAT(run.err, HasSubstr("--source FOLDER"));
        EXPECT_THAT(run.err, HasSubstr("desktop's calendar store"));
#if DORVANE_HAVE_CALDAV
        EXPECT_THAT(run.err, HasSubstr("dorvane accounts add"));
#endif
    }
    // A script asking for JSON still gets a document.
    EXPECT_EQ(run("list", {"--format", "json"}, {}).out, "[]\n");
    // Naming a calendar when there is none is a usage error that says the same.
    const Outcome named = run("list", {"--calendar", "Work"}, {});
    EXPECT_EQ(named.status, cli::kUsageError);
    EXPECT_THAT(named.err, HasSubstr("there is none"));
    EXPECT_THAT(named.err, HasSubstr("To add a calendar"));
}

}  // namespace
}  // namespace dorvane
