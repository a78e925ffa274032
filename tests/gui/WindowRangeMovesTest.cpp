// The window's list after its range is moved, in and out, across a change of clocks and around
// a calendar file changed on disk, is the list a fresh read of that range gives.
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/DRVCalendarStoreAccess.h"
#include "calendar/DRVEventProcessor.h"
#include "calendar/ics/IcsCalendarStore.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/DocumentEdit.h"
#include "mainwindow/StyledTextDocument.h"
#include "output/OutputFormatter.h"
#include "platform/Clock.h"
#include "platform/SettingsKeys.h"
#include "support/CalendarGenerator.h"

using namespace dorvane;
namespace fs = std::filesystem;

namespace {

// Occurrences on the edges of days: without length on every hour, an hour long every five, in
// the hour the clocks skip in Berlin, and all-day events lasting days.
std::string edgesCalendar(const std::string& extra = {}) {
    return test::calendarText(
        test::eventText("instant",
                        "DTSTART:20240101T000000Z\r\nDTEND:20240101T000000Z\r\n"
                        "RRULE:FREQ=HOURLY\r\n",
                        "Instant") +
            test::eventText("hour",
                            "DTSTART:20240101T000000Z\r\nDURATION:PT1H\r\n"
                            "RRULE:FREQ=HOURLY;INTERVAL=5\r\nLOCATION:Hall\r\n",
                            "Hour") +
            test::eventText("skipped",
                            "DTSTART;TZID=Europe/Berlin:20240101T023000\r\nDURATION:PT1H\r\n"
                            "RRULE:FREQ=DAILY\r\n",
                            "Skipped hour") +
            test::eventText("days",
                            "DTSTART;VALUE=DATE:20240105\r\nDTEND;VALUE=DATE:20240109\r\n"
                            "RRULE:FREQ=WEEKLY\r\n",
                            "Days") +
            extra,
        "Edges");
}

struct Window : test::WindowFixture {
    std::vector<fs::path> sources;

    explicit Window(std::vector<fs::path> files) : sources(std::move(files)) {
        store({{keys::StartDate, test::at("2024-03-01T09:00:00Z")},
               {keys::EndDate, test::at("2024-04-01T09:00:00Z")}});
        start(sources);
        for (int row = 0; row < static_cast<int>(sources.size()); ++row) {
            tables().calendarTableSelected(row);
            settle();
        }
    }

    // The list a store that reads the calendars for the first time gives for the settings now.
    QString freshList() {
        IcsCalendarStore fresh(std::vector<CalendarSource>(sources.begin(), sources.end()));
        std::vector<StoreEvent> events =
            DRVCalendarStoreAccess(fresh, settings).fetchNeededEvents();
        DRVProcessedEvents processed =
            DRVEventProcessor(std::move(events), settings).fetchLocations();
        const StyledText text =
            OutputFormatter(settings).makeTheListWithEvents(processed.finalEventArray);
        return StyledTextDocument::make(text, find<QPlainTextEdit>("outputTextEdit")->font())
            ->toPlainText();
    }

    // Moves the date of `edit` by `days` as a person does, and waits for the list.
    void move(QDateTimeEdit* edit, int days) {
        edit->setDateTime(edit->dateTime().addDays(days));
        settle();
    }
};

// Styled text of lines, each `text` in the colour numbered `colour` (0: none); a line break
// after each line but the last, in its line's colour.
using Line = std::pair<std::string, int>;
StyledText styledLines(const std::vector<Line>& lines, bool lastBreaks = true) {
    StyledText text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextAttributes attributes;
        if (lines[i].second > 0) {
            attributes.color = Color{static_cast<std::uint8_t>(lines[i].second * 40), 0, 0, 255};
            attributes.font = Font{"Serif", 10 + lines[i].second};
        }
        text.append(lines[i].first + (i + 1 < lines.size() || lastBreaks ? "\n" : ""), attributes);
    }
    return text;
}

// Every block of `document`: the format of its line break, then each fragment's text and format.
QStringList blocksOf(const QTextDocument& document) {
    const auto describe = [](const QTextCharFormat& format) {
        return format.fontFamilies().toStringList().join(u',') + u'/' +
               QString::number(format.fontPointSize()) + u'/' + format.foreground().color().name();
    };
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = describe(block.charFormat()) + u'|';
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            line += fragment.fragment().text() + u'[' + describe(fragment.fragment().charFormat()) +
                    u']';
        blocks << line;
    }
    return blocks;
}

std::vector<Line> numbered(int from, int to, int colour = 1) {
    std::vector<Line> lines;
    for (int i = from; i < to; ++i) lines.emplace_back("entry " + std::to_string(i), colour);
    return lines;
}

std::vector<Line> joined(std::vector<Line> a, const std::vector<Line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<Line>)

class WindowRangeMovesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clock::pinNow(test::at("2024-02-01T09:00:00Z")); }
    void cleanup() { clock::pinNow(std::nullopt); }

    void aRangeMovedInAndOutListsAsAFreshRead() {
        test::TemporaryFolder calendars;
        bench::CalendarShape shape;
        shape.events = 1500;
        shape.firstYear = 2023;
        shape.years = 3;
        shape.seed = 5;
        test::writeFile(calendars / "generated.ics", bench::generateCalendar(shape));
        test::writeFile(calendars / "edges.ics", edgesCalendar());
        Window w({calendars / "generated.ics", calendars / "edges.ics"});
        QDateTimeEdit* start = w.session->window().startDateEdit();
        QDateTimeEdit* end = w.session->window().endDateEdit();
        QVERIFY(w.viewText().contains(u"Skipped hour"));
        QCOMPARE(w.viewText(), w.freshList());
        // Narrower, back, wider at either end, shifted (the start takes the end along), across
        // the change of clocks on 31 March, far away and back.
        const std::vector<std::pair<QDateTimeEdit*, int>> moves = {
            {end, -1},    {end, -1},     {end, 2},    {end, 1},   {start, 1}, {start, -3},
            {end, -20},   {end, 25},     {start, 28}, {start, 2}, {end, -3},  {start, -1},
            {start, 300}, {start, -301}, {end, 1},    {start, -7}};
        int step = 0;
        for (const auto& [edit, days] : moves) {
            w.move(edit, days);
            const QString shown = w.viewText();
            QVERIFY2(shown == w.freshList(),
                     qPrintable(QStringLiteral("step %1: %2 to %3")
                                    .arg(step)
                                    .arg(start->dateTime().toString(Qt::ISODate),
                                         end->dateTime().toString(Qt::ISODate))));
            ++step;
        }
    }

    void aFileChangedBetweenTwoRangeMovesListsAsAFreshRead() {
        test::TemporaryFolder calendars;
        const fs::path edges = calendars / "edges.ics";
        test::writeFile(edges, edgesCalendar());
        Window w({edges});
        QDateTimeEdit* end = w.session->window().endDateEdit();
        w.move(end, 3);
        // A sync tool replaces the file with one more event inside the range, and the range is
        // moved before the window hears of it.
        test::writeFile(calendars / ".edges.ics.partial",
                        edgesCalendar(test::eventText(
                            "added", "DTSTART:20240315T120000Z\r\nDURATION:PT1H\r\n", "Added")));
        fs::rename(calendars / ".edges.ics.partial", edges);
        w.move(end, -2);
        QTRY_VERIFY_WITH_TIMEOUT(w.viewText().contains(u"Added"), 10000);
        w.settle();
        QCOMPARE(w.viewText(), w.freshList());
        // Narrower and wider again, from the file as it is now.
        w.move(end, -5);
        QCOMPARE(w.viewText(), w.freshList());
        w.move(end, 9);
        QCOMPARE(w.viewText(), w.freshList());
        QVERIFY(w.viewText().contains(u"Added"));
    }

    // A document edited into the next list shows what a document made of that list shows, line
    // by line and format by format.
    void anEditedDocumentShowsWhatOneMadeAnewShows_data() {
        QTest::addColumn<std::vector<Line>>("before");
        QTest::addColumn<std::vector<Line>>("after");
        QTest::addColumn<bool>("edited");
        const std::vector<Line> blank{{"", 2}};
        // Longer than an edit takes whole, so that a shifted list is edited around the lines kept.
        const auto list = numbered(0, 900);
        QTest::newRow("a line changed in the middle")
            << list << joined(joined(numbered(0, 450), {{"changed", 1}}), numbered(451, 900))
            << true;
        QTest::newRow("the same line in another colour")
            << list << joined(joined(numbered(0, 450), numbered(450, 451, 3)), numbered(451, 900))
            << true;
        QTest::newRow("lines gone at the head, others come at the tail")
            << list << numbered(20, 930) << true;
        QTest::newRow("lines come at the head, others gone at the tail")
            << list << numbered(-20, 880) << true;
        QTest::newRow("lines gone at the tail") << list << numbered(0, 890) << true;
        QTest::newRow("a blank line of another height")
            << joined(joined(numbered(0, 10), blank), numbered(10, 20))
            << joined(joined(numbered(0, 10), {{"", 3}}), numbered(10, 20)) << true;
        QTest::newRow("from nothing") << std::vector<Line>{} << numbered(0, 5) << true;
        QTest::newRow("everything differs") << numbered(0, 50) << numbered(0, 50, 2) << true;
        QTest::newRow("more lines than an edit takes")
            << numbered(0, 10) << numbered(0, DocumentEdits::kMostEditedLines + 20) << false;
    }
    void anEditedDocumentShowsWhatOneMadeAnewShows() {
        QFETCH(std::vector<Line>, before);
        QFETCH(std::vector<Line>, after);
        QFETCH(bool, edited);
        const QFont font(QStringLiteral("Sans"), 11);
        for (const bool lastBreaks : {true, false}) {
            DocumentEdits edits;
            const StyledText first = styledLines(before, lastBreaks);
            const StyledText second = styledLines(after, lastBreaks);
            const std::unique_ptr<QTextDocument> document = StyledTextDocument::make(first, font);
            DocumentEdits::setNumber(*document, edits.next(0, first, font).number);
            const DocumentEdits::Next next =
                edits.next(DocumentEdits::numberOf(document.get()), second, font);
            QCOMPARE(next.edit.has_value(), edited);
            if (!next.edit) continue;
            QVERIFY(DocumentEdits::apply(*document, *next.edit, next.number));
            QCOMPARE(blocksOf(*document), blocksOf(*StyledTextDocument::make(second, font)));
            QCOMPARE(DocumentEdits::numberOf(document.get()), next.number);
            // An edit applies once, to the document it was made for.
            QVERIFY(!DocumentEdits::apply(*document, *next.edit, next.number + 1));
        }
    }
};

QTEST_MAIN(WindowRangeMovesTest)
#include "WindowRangeMovesTest.moc"
