/*
 * Compares what OutputFormatter makes from a list of events, as styled text, as an HTML fragment
 * and as a plain list, with complete expected texts. Records are built from a moment and a ready
 * display line, so the tests judge grouping by date, order, headings and escaping, not how a line
 * is composed. Settings must be stored before the formatter is constructed, because it takes its
 * heading attributes from them at that point. Locale and time zone are pinned so that the headings
 * read the same on any machine.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "output/OutputFormatter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "support/TestSupport.h"

namespace dorvane {
namespace {

using test::local;
using test::PinnedLocaleAndZone;
using test::TemporaryFolder;

const TextAttributes detailAttributes{Font{"Garamond", 11}, Color{0, 0x80, 0, 255}};

// A record of `moment` whose display line reads `line`.
std::shared_ptr<DRVFinalEvent> record(TimePoint moment, const std::string& line) {
    // The title and place in the dictionary are the same for all records, so a test can tell
    // records apart only by `moment` and `line`.
    auto event = std::make_shared<DRVFinalEvent>(moment);
    event->generateFinalEventWithDictionary({false, "title", "No Location", moment, moment});
    event->assignEventDisplayString(StyledText(line, detailAttributes));
    return event;
}

// The list of `events` as writePlainListWithEvents writes it.
std::string plainList(const SettingsStore& settings, const DRVFinalEventList& events) {
    // A new formatter is made for each call, so no text from an earlier list can carry over into
    // this one.
    std::ostringstream out;
    OutputFormatter(settings).writePlainListWithEvents(events, out);
    return out.str();
}

// The scratch settings are a base class, so they exist before `pinned` is built and outlive it.
// Tests reach them as `settings`.
class OutputFormatterTest : public ::testing::Test, protected test::ScratchSettings {
protected:
    // The expected headings depend on this locale: day before month and English names, as in
    // "Sunday, 21 May 1961".
    PinnedLocaleAndZone pinned{"en_GB", "Europe/Berlin"};

    // The three records of the worked example, in their input order.
    DRVFinalEventList example() {
        // The record of the 22nd stands between two of the 21st, so a correct list has to move the
        // third record ahead of the second. The third is also the earliest of its day, yet stays
        // behind the 10:00 one.
        return {record(local(1961, 5, 21, 10), "Gastroscopy [10:00 - 11:30] (No Location)"),
                record(local(1961, 5, 22, 9), "Dentist [9:00 - 9:30] (Town)"),
                record(local(1961, 5, 21), "Dr. Pellow working [All Day] (Cathouse)")};
    }
};

TEST_F(OutputFormatterTest, WorkedExampleAsStyledList) {
    settings.setObject(std::string("#cc0000"), keys::dateColor);
    OutputFormatter formatter(settings);
    // Font and size are not set in this test; they come from the registered defaults. The colour
    // is the stored "#cc0000", fully opaque.
    const TextAttributes heading{Font{"Helvetica", 16}, Color{0xcc, 0, 0, 255}};
    EXPECT_EQ(formatter.dateStringAttributes(), heading);

    const StyledText& list = formatter.makeTheListWithEvents(example());
    EXPECT_EQ(list.string(),
              "Sunday, 21 May 1961\n"
              "Gastroscopy [10:00 - 11:30] (No Location)\n"
              "Dr. Pellow working [All Day] (Cathouse)\n"
              "\n"
              "Monday, 22 May 1961\n"
              "Dentist [9:00 - 9:30] (Town)\n"
              "\n");
    // Line ends carry no attributes of their own. The newline after a group's last line and the
    // blank line below it are both plain and adjacent, so they form one "\n\n" run, while the
    // newline after a heading stays a run by itself.
    const std::vector<TextRun> runs{
        {"Sunday, 21 May 1961", heading},
        {"\n", {}},
        {"Gastroscopy [10:00 - 11:30] (No Location)", detailAttributes},
        {"\n", {}},
        {"Dr. Pellow working [All Day] (Cathouse)", detailAttributes},
        {"\n\n", {}},
        {"Monday, 22 May 1961", heading},
        {"\n", {}},
        {"Dentist [9:00 - 9:30] (Town)", detailAttributes},
        {"\n\n", {}},
    };
    EXPECT_EQ(list.runs(), runs);
    EXPECT_EQ(formatter.returnString(), StyledText("\n"));
}

TEST_F(OutputFormatterTest, WorkedExampleAsHtmlFragment) {
    OutputFormatter formatter(settings);
    EXPECT_EQ(formatter.prepareHTMLOutputWithEvents(example()),
              "<p class = \"eventdate\">Sunday, 21 May 1961</p>\n"
              "<p class = \"eventitem\">Gastroscopy [10:00 - 11:30] (No Location)</p>\n"
              "<p class = \"eventitem\">Dr. Pellow working [All Day] (Cathouse)</p>\n"
              "</p>\n"
              "<br />\n"
              "<p class = \"eventdate\">Monday, 22 May 1961</p>\n"
              "<p class = \"eventitem\">Dentist [9:00 - 9:30] (Town)</p>\n"
              "</p>\n"
              "<br />\n");
    // The fragment is handed over as the return value alone; nothing of it stays behind in the
    // formatter's output string.
    EXPECT_TRUE(formatter.outputString().empty());
}

TEST_F(OutputFormatterTest, EmptyListGivesEmptyTexts) {
    // Without records there is no date group, so not even a heading or a separating blank line may
    // appear.
    OutputFormatter formatter(settings);
    EXPECT_TRUE(formatter.makeTheListWithEvents({}).empty());
    EXPECT_EQ(formatter.prepareHTMLOutputWithEvents({}), "");
}

TEST_F(OutputFormatterTest, DatesAscendWhileLinesKeepInputOrder) {
    // Three dates in mixed order. The 21st has an 18:00 record ahead of an 8:00 one, and the 8:00
    // record occurs twice, to show that lines are neither sorted by time nor stripped of
    // duplicates.
    const DRVFinalEventList events{
        record(local(1961, 5, 23, 12), "c"),      record(local(1961, 5, 21, 18), "a late"),
        record(local(1961, 5, 22, 12), "b"),      record(local(1961, 5, 21, 8), "a early"),
        record(local(1961, 5, 21, 8), "a early"),
    };
    OutputFormatter formatter(settings);
    const auto groups = formatter.generateSortedEventDictionariesFrom(events);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].date, "21.May.1961");
    EXPECT_EQ(groups[0].dateObject, local(1961, 5, 21, 18));  // the first record of the date
    EXPECT_EQ(groups[1].date, "22.May.1961");
    EXPECT_EQ(groups[2].date, "23.May.1961");
    // The styled list and the plain list must agree character for character, so one expected text
    // serves both.
    const std::string expected =
        "Sunday, 21 May 1961\na late\na early\na early\n\n"
        "Monday, 22 May 1961\nb\n\n"
        "Tuesday, 23 May 1961\nc\n\n";
    EXPECT_EQ(formatter.makeTheListWithEvents(events).string(), expected);
    EXPECT_EQ(plainList(settings, events), expected);
    EXPECT_EQ(plainList(settings, {}), "");
}

TEST_F(OutputFormatterTest, HtmlEscapesOnlyAmpersandAndAngleBrackets) {
    // Quotes, the apostrophe and the two-byte UTF-8 letter must pass through unchanged; only &, <
    // and > become references.
    const std::string line = "Tom & Jerry <live> \"quoted\" 'x' [1:00 - 2:00] (Caf\xc3\xa9)";
    OutputFormatter formatter(settings);
    const DRVFinalEventList events{record(local(1961, 5, 21, 1), line)};
    EXPECT_EQ(formatter.prepareHTMLOutputWithEvents(events),
              "<p class = \"eventdate\">Sunday, 21 May 1961</p>\n"
              "<p class = \"eventitem\">Tom &amp; Jerry &lt;live&gt; \"quoted\" 'x' [1:00 - 2:00] "
              "(Caf\xc3\xa9)</p>\n"
              "</p>\n"
              "<br />\n");
    // The same line in the styled list stays raw: escaping belongs to the HTML form alone.
    EXPECT_EQ(formatter.makeTheListWithEvents(events).string(),
              "Sunday, 21 May 1961\n" + line + "\n\n");
}

TEST_F(OutputFormatterTest, HeadingAttributesAreThoseStoredWhenMade) {
    // A font or colour that cannot be used leaves its attribute unset. An unknown family does not
    // fall back to Helvetica 16, and a bad colour does not cost the heading its font.
    const struct {
        const char* name;
        std::optional<std::string> font;
        std::optional<std::string> color;
        TextAttributes attributes;
    } cases[] = {
        {"defaults, no colour", std::nullopt, std::nullopt, {Font{"Helvetica", 16}, std::nullopt}},
        {"unknown font", "No Such Family Qwxz", "#00ff00", {std::nullopt, Color{0, 255, 0, 255}}},
        {"unreadable colour", std::nullopt, "green", {Font{"Helvetica", 16}, std::nullopt}},
    };
    for (const auto& c : cases) {
        // Fresh settings for each case, so a font or colour stored by one case cannot reach the
        // next.
        test::ScratchSettings scratch;
        SettingsStore& store = scratch.settings;
        if (c.font) store.setObject(*c.font, keys::dateFont);
        if (c.color) store.setObject(*c.color, keys::dateColor);
        OutputFormatter formatter(store);
        store.setObject(std::string("#123456"), keys::dateColor);  // too late for this one
        EXPECT_EQ(formatter.dateStringAttributes(), c.attributes) << c.name;
        const auto& list = formatter.makeTheListWithEvents({record(local(1961, 5, 21), "x")});
        // The first run is the heading, so this shows that the list really uses the attributes
        // checked above.
        EXPECT_EQ(list.runs()[0].attributes, c.attributes) << c.name;
    }
}

TEST_F(OutputFormatterTest, HeadingsFollowTheDateStyle) {
    // Style 3 drops the weekday that headings have in the other tests. It must affect the styled
    // and the plain list alike.
    settings.setInteger(3, keys::dateStyle);
    OutputFormatter formatter(settings);
    EXPECT_EQ(formatter.makeTheListWithEvents({record(local(1961, 12, 21), "x")}).string(),
              "21 December 1961\nx\n\n");
    EXPECT_EQ(plainList(settings, {record(local(1961, 12, 21), "x")}), "21 December 1961\nx\n\n");
}

TEST_F(OutputFormatterTest, SecondListIsAppendedToTheFirst) {
    OutputFormatter formatter(settings);
    formatter.makeTheListWithEvents({record(local(1961, 5, 22), "b")});
    // The result is the whole text gathered so far. Dates are sorted within one call only, so the
    // 22nd from the first call stays ahead of the 21st from the second.
    EXPECT_EQ(formatter.makeTheListWithEvents({record(local(1961, 5, 21), "a")}).string(),
              "Monday, 22 May 1961\nb\n\nSunday, 21 May 1961\na\n\n");
}

}  // namespace
}  // namespace dorvane
