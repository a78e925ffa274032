/*
 * Drives the preferences window through its own widgets, found by object name, and checks three
 * results: what the settings hold, what labels and examples show, and which notifications go out.
 * Each test builds its own Fixture, whose observers log the announcements into vectors that the
 * test compares afterwards. Where the order of storing and announcing matters, a test sets
 * `probe`, so that the settings are read during the announcement and not after it. Values the
 * window should start from are stored before open(), because the first opening is when its widgets
 * are set up.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/support/WindowFixture.h"
#include "platform/FontBook.h"
#include "platform/NotificationCenter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "preferences/PreferencesController.h"
#include "support/TestSupport.h"

using namespace dorvane;

namespace {

// A settings file in a fresh folder with the registered defaults, a notification centre that
// records what the window announces, and the controller over both.
struct Fixture {
    // The order of these members matters: the settings take their path from the folder, and the
    // controller refers to the settings and the centre. They are destroyed in reverse, so the
    // controller goes first, while the things it refers to still exist.
    test::TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    NotificationCenter nc;
    PreferencesController controller{settings, nc};

    // What `probe` read from the settings at each "UpdateAttributes" (empty text without one).
    std::function<std::string()> probe;
    // One entry is added per announcement, so comparing the whole vector also checks how many
    // there were.
    std::vector<std::string> updates;
    // The sender of each "PreferencePaneClosed", and the range in months it could read then.
    std::vector<const void*> closedSenders;
    // Filled in step with closedSenders: the same index means the same closing.
    std::vector<std::int64_t> intervalAtClose;

    // The observers hold `this`, so a Fixture has to stay where it was built and must not be
    // copied or moved.
    Fixture() {
        // The controller already exists here but has no window yet, so the defaults are in place
        // before any widget is filled from them.
        registerDefaults(settings);
        nc.addObserver(notifications::UpdateAttributes,
                       [this](const NotificationCenter::Notification&) {
                           // Reading inside the callback shows a setting that is stored too late
                           // with its old value; reading it after the click would hide the wrong
                           // order.
                           updates.push_back(probe ? probe() : std::string());
                       });
        nc.addObserver(notifications::PreferencePaneClosed,
                       [this](const NotificationCenter::Notification& n) {
                           closedSenders.push_back(n.object);
                           intervalAtClose.push_back(settings.integerForKey(keys::EndDateInterval));
                       });
    }

    // Call this before child() or text(): both dereference the controller's window, which is null
    // until the first opening.
    QWidget* open() {
        controller.showWindow();
        return controller.window();
    }

    template <typename T>
    T* child(const char* name) {
        return test::child<T>(*controller.window(), name);
    }

    QString text(const char* labelName) { return child<QLabel>(labelName)->text(); }

    // Registering defaults does not create the file, so its presence means that something was
    // really stored.
    bool settingsFileExists() const { return std::filesystem::exists(folder / "settings.json"); }

    // Chooses a collection and a font in it as the person would.
    void chooseFont(const QString& collection, const QString& family) {
        // The collection comes first, because choosing one refills the list of fonts and selects
        // its first entry.
        auto* collections = child<QComboBox>("fontCollectionsPopUp");
        const int c = collections->findText(collection);
        // A failed check returns from this helper only, not from the test that called it, so the
        // caller has to ask QTest::currentTestFailed() before it goes on.
        QVERIFY2(c >= 0, qPrintable("no collection " + collection));
        collections->setCurrentIndex(c);
        auto* fonts = child<QComboBox>("individualFontsPopUp");
        const int f = fonts->findText(family);
        QVERIFY2(f >= 0, qPrintable(family + " is not installed"));
        fonts->setCurrentIndex(f);
    }
};

// Gives the colour the label draws plain text with. A label without a colour of its own takes the
// window's, which is what the tests compare against as the plain colour.
QColor textColor(QLabel* label) { return label->palette().color(QPalette::WindowText); }

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row. As the slots share no fixture, none depends on what
// another did.
class PreferencesControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts, such as 06/05/1989 for 6 May, hold only with British date order, so the
    // locale is fixed before the first window is made.
    void initTestCase() { m_pinned.emplace("en_GB.UTF-8", "Europe/Berlin"); }
    void cleanupTestCase() { m_pinned.reset(); }

    void firstOpeningShowsTheRegisteredDefaults() {
        Fixture f;
        // The window is made by the first showWindow() and not with the controller, which lets
        // other tests store settings in between.
        QVERIFY(!f.controller.window());
        QWidget* window = f.open();
        QVERIFY(window && window->isVisible());

        QCOMPARE(f.text("dateFontInformationField"), "Font Name: Helvetica -- Size:16");
        QCOMPARE(f.text("eventFontInformationField"), "Font Name: Garamond -- Size:11");

        auto* collections = f.child<QComboBox>("fontCollectionsPopUp");
        QCOMPARE(collections->currentIndex(), 0);
        QCOMPARE(collections->currentText(), "All Fonts");
        QVERIFY(collections->findText("Fixed Width") >= 0);
        auto* fonts = f.child<QComboBox>("individualFontsPopUp");
        // The expected families come from the font book, since installed fonts differ between
        // machines. The list must not be empty, because its front() is read below.
        const auto allFonts = FontBook::shared().familiesInCollection("All Fonts");
        QVERIFY(!allFonts.empty());
        QCOMPARE(fonts->count(), static_cast<int>(allFonts.size()));
        QCOMPARE(fonts->currentIndex(), 0);

        auto* sample = f.child<QLabel>("sampleField");
        QCOMPARE(sample->text(), "Sample 1234");
        QCOMPARE(sample->font().family(), QString::fromStdString(allFonts.front()));
        // The sample follows the size on offer, 12, and not the applied sizes, which are 16 for
        // dates and 11 for events.
        QCOMPARE(sample->font().pointSize(), 12);
        QCOMPARE(f.child<QSpinBox>("fontSizeSpinBox")->value(), 12);

        auto* dateExample = f.child<QLabel>("dateExampleField");
        QCOMPARE(dateExample->text(), "Sunday, 21 May 1961");
        // QFont::family() returns the family that was asked for, not the one found to draw with,
        // so this holds without Helvetica being installed; the same goes for Garamond below.
        QCOMPARE(dateExample->font().family(), "Helvetica");
        QCOMPARE(dateExample->font().pointSize(), 16);
        auto* eventExample = f.child<QLabel>("eventExampleField");
        QCOMPARE(eventExample->text(), "Graduation [19:00-21:00] (Seattle Center Arena)");
        QCOMPARE(eventExample->font().family(), "Garamond");
        QCOMPARE(eventExample->font().pointSize(), 11);
        QCOMPARE(f.text("detailsExamplesField"),
                 "Dr. Pellow working [All Day] (Cathouse)\n"
                 "Gastroscopy [10:00 - 11:30] (No Location)");
        // No colour was ever chosen: the examples keep the window's text colour.
        QCOMPARE(textColor(dateExample), window->palette().color(QPalette::WindowText));

        QCOMPARE(f.text("eventTimeExampleField"), "Dr. Pellow working [All Day] (Cathouse)");
        QCOMPARE(f.text("eventLocationExampleField"), "Gastroscopy [10:00 - 11:30] (No Location)");
        QCOMPARE(f.child<QLabel>("eventTimeExampleField")->font().family(), "Garamond");
        QVERIFY(f.child<QRadioButton>("timesAndAllDayRadioButton")->isChecked());
        QVERIFY(f.child<QRadioButton>("allLocationsRadioButton")->isChecked());

        QCOMPARE(f.child<QButtonGroup>("dateStyleMatrix")->checkedId(), 0);
        QCOMPARE(f.text("dorvaneStyleTextField"), "Saturday, 6 May 1989");
        QCOMPARE(f.text("shortStyleTextField"), "06/05/1989");
        QCOMPARE(f.text("medStyleTextField"), "6 May 1989");
        QCOMPARE(f.text("longStyleTextField"), "6 May 1989");
        QCOMPARE(f.text("fullStyleTextField"), "Saturday, 6 May 1989");

        QCOMPARE(f.child<QSpinBox>("monthIntervalSpinBox")->value(), 3);
        QVERIFY(f.child<QCheckBox>("resetWeekdaysCheckBox")->isChecked());

        // Showing the settings changes none of them and announces nothing.
        QVERIFY(!f.settingsFileExists());
        // Filling combo boxes and spin boxes from code can emit the same change signals as a
        // person's choice. If set-up let those through as choices, they would show here as
        // updates.
        QVERIFY(f.updates.empty());
        QVERIFY(f.closedSenders.empty());
    }

    // A monospaced font is in Serif only when it is a serif face: Liberation Mono carries the
    // PANOSE of the serif face it matches in width, while its own class says sans serif.
    void monospacedFontsAreSerifOnlyWhenTheyAreSerifFaces() {
        Fixture f;
        f.open();
        auto* collections = f.child<QComboBox>("fontCollectionsPopUp");
        auto* fonts = f.child<QComboBox>("individualFontsPopUp");
        collections->setCurrentText("Fixed Width");
        QVERIFY2(fonts->findText("Liberation Mono") >= 0,
                 "Liberation Mono is not installed (scripts/setup.sh installs it)");
        collections->setCurrentText("Serif");
        // This shows that the Serif list was really loaded. Without it, the two checks for -1
        // below would also pass on an empty list.
        QVERIFY(fonts->findText("DejaVu Serif") >= 0);
        QCOMPARE(fonts->findText("Liberation Mono"), -1);
        QCOMPARE(fonts->findText("DejaVu Sans Mono"), -1);
        collections->setCurrentText("Sans Serif");
        QVERIFY(fonts->findText("Liberation Mono") >= 0);
    }

    void browsingFontsOnlyResamples() {
        Fixture f;
        f.open();
        auto* fonts = f.child<QComboBox>("individualFontsPopUp");
        auto* sample = f.child<QLabel>("sampleField");

        f.child<QComboBox>("fontCollectionsPopUp")->setCurrentText("Fixed Width");
        const auto fixed = FontBook::shared().familiesInCollection("Fixed Width");
        QVERIFY(!fixed.empty());
        QCOMPARE(fonts->count(), static_cast<int>(fixed.size()));
        QCOMPARE(fonts->currentIndex(), 0);
        // Nobody touched the font list here: refilling it selects entry 0, and the sample has to
        // follow that as well.
        QCOMPARE(sample->font().family(), QString::fromStdString(fixed.front()));

        const int other = fonts->findText("DejaVu Sans Mono");
        QVERIFY2(other >= 0, "DejaVu Sans Mono is not installed");
        fonts->setCurrentIndex(other);
        QCOMPARE(sample->font().family(), "DejaVu Sans Mono");
        QCOMPARE(sample->text(), "Sample 1234");

        // The offered size reaches the sample at once and is stored, but nothing is applied.
        f.child<QSpinBox>("fontSizeSpinBox")->setValue(20);
        QCOMPARE(sample->font().pointSize(), 20);
        // The size on offer has a key of its own, basicFontSize. The two applied sizes below keep
        // their defaults until an apply button is pressed.
        QCOMPARE(f.settings.integerForKey(keys::basicFontSize), 20);
        QCOMPARE(f.settings.integerForKey(keys::dateFontSize), 16);
        QCOMPARE(f.settings.integerForKey(keys::detailFontSize), 11);
        QVERIFY(f.updates.empty());
    }

    // Each row names one apply button, the two keys it writes, the label and example it changes,
    // and the other font's label with the default line it must keep. Values are streamed in the
    // order of the columns, so a new column needs its value at the same place in both rows.
    void applyingAFont_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QString>("sizeKey");
        QTest::addColumn<QString>("information");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("untouchedInformation");
        QTest::addColumn<QString>("untouchedLine");
        QTest::newRow("to date headings") << "applyToDatesButton" << keys::dateFont
                                          << keys::dateFontSize << "dateFontInformationField"
                                          << "dateExampleField"
                                          << "eventFontInformationField"
                                          << "Font Name: Garamond -- Size:11";
        QTest::newRow("to event lines") << "applyToEventsButton" << keys::detailsFont
                                        << keys::detailFontSize << "eventFontInformationField"
                                        << "eventExampleField"
                                        << "dateFontInformationField"
                                        << "Font Name: Helvetica -- Size:16";
    }

    void applyingAFont() {
        QFETCH(QString, button);
        QFETCH(QString, nameKey);
        QFETCH(QString, sizeKey);
        QFETCH(QString, information);
        QFETCH(QString, example);
        QFETCH(QString, untouchedInformation);
        QFETCH(QString, untouchedLine);
        // Declared before the fixture, so these strings outlive the probe, which is kept in the
        // fixture and holds them by reference.
        const std::string name = nameKey.toStdString(), size = sizeKey.toStdString();

        Fixture f;
        f.open();
        f.chooseFont("Fixed Width", "DejaVu Sans Mono");
        // Without this the test would go on and apply whichever font happened to be selected.
        if (QTest::currentTestFailed()) return;
        // 14 differs from the defaults 12, 16 and 11, so finding it later proves that it came from
        // this spin box.
        f.child<QSpinBox>("fontSizeSpinBox")->setValue(14);
        // The list is rebuilt during the announcement, so the new font must be stored by then.
        f.probe = [&] {
            return f.settings.stringForKey(name).value_or("") + " " +
                   std::to_string(f.settings.integerForKey(size));
        };

        f.child<QPushButton>(qPrintable(button))->click();

        // Exactly one announcement, made when name and size are both stored. Announcing between
        // the two, with the name stored first, would give "DejaVu Sans Mono 16" in the date row,
        // and a second announcement would add an entry.
        QCOMPARE(f.updates, std::vector<std::string>{"DejaVu Sans Mono 14"});
        QCOMPARE(f.text(qPrintable(information)), "Font Name: DejaVu Sans Mono -- Size:14");
        QCOMPARE(f.text(qPrintable(untouchedInformation)), untouchedLine);
        auto* exampleField = f.child<QLabel>(qPrintable(example));
        QCOMPARE(exampleField->font().family(), "DejaVu Sans Mono");
        QCOMPARE(exampleField->font().pointSize(), 14);

        // A later size alone leaves the applied size as it is.
        f.child<QSpinBox>("fontSizeSpinBox")->setValue(22);
        QCOMPARE(f.settings.integerForKey(size), 14);
        QCOMPARE(f.text(qPrintable(information)), "Font Name: DejaVu Sans Mono -- Size:14");
        QCOMPARE(f.updates.size(), std::size_t{1});
    }

    // The event colour drives two examples and the date colour one. The labels under otherExamples
    // must keep the window's plain colour.
    void choosingAColour_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("followingExamples");
        QTest::addColumn<QStringList>("otherExamples");
        QTest::newRow("date headings")
            << "dateColorButton" << keys::dateColor << QStringList{"dateExampleField"}
            << QStringList{"eventExampleField", "detailsExamplesField"};
        QTest::newRow("event lines") << "eventColorButton" << keys::eventColor
                                     << QStringList{"eventExampleField", "detailsExamplesField"}
                                     << QStringList{"dateExampleField"};
    }

    void choosingAColour() {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QStringList, followingExamples);
        QFETCH(QStringList, otherExamples);
        const std::string colorKey = key.toStdString();

        Fixture f;
        QWidget* window = f.open();
        const QColor plain = window->palette().color(QPalette::WindowText);
        // What the colour chooser returns, with no value meaning that the person cancelled. The
        // chooser holds it by reference, so assigning to it changes the answer to the next click.
        std::optional<QColor> answer;
        std::vector<QColor> offered;
        // Replaces the colour dialog, so no dialog waits for a person, and records the colour that
        // each call was asked to start from.
        f.controller.setColorChooser([&](const QColor& initial, const QString&, QWidget*) {
            offered.push_back(initial);
            return answer;
        });
        f.probe = [&] { return f.settings.stringForKey(colorKey).value_or(""); };
        auto* colorButton = f.child<QPushButton>(qPrintable(button));

        // Cancelled: nothing is stored or announced.
        colorButton->click();
        QCOMPARE(offered.size(), std::size_t{1});
        // An invalid QColor is how the controller tells the chooser that no colour is stored yet.
        QVERIFY(!offered[0].isValid());
        // Neither colour key has a registered default, so a value here could only have been
        // written by the cancelled choice.
        QVERIFY(!f.settings.stringForKey(colorKey));
        QVERIFY(f.updates.empty());

        answer = QColor(0x1f, 0x6f, 0xeb);
        colorButton->click();
        // The colour is stored as lower-case #rrggbb text: the parts 1f, 6f and eb give "#1f6feb".
        // It is read during the announcement, so it was stored before that.
        QCOMPARE(f.updates, std::vector<std::string>{"#1f6feb"});
        for (const QString& name : followingExamples) {
            QCOMPARE(textColor(f.child<QLabel>(qPrintable(name))), *answer);
        }
        for (const QString& name : otherExamples) {
            QCOMPARE(textColor(f.child<QLabel>(qPrintable(name))), plain);
        }

        // The dialog starts from the stored colour the next time.
        answer = std::nullopt;
        colorButton->click();
        QCOMPARE(offered.back(), QColor(0x1f, 0x6f, 0xeb));
        // Still the one update from the accepted choice: the second cancel announced nothing
        // either.
        QCOMPARE(f.updates.size(), std::size_t{1});
    }

    void applyingAFontReloadsOnlyItsOwnColour() {
        Fixture f;
        f.open();
        // Colours stored after the window was set up, by another hand.
        f.settings.setObject(std::string("#aa0000"), keys::dateColor);
        // Writing to the settings directly does not touch the examples; they show these colours
        // only once the controller reads them again.
        f.settings.setObject(std::string("#00aa00"), keys::eventColor);

        f.child<QPushButton>("applyToDatesButton")->click();
        QCOMPARE(textColor(f.child<QLabel>("dateExampleField")), QColor("#aa0000"));
        // The event colour was already stored before the click on the date button, so its absence
        // here shows that applying to dates reads the date colour alone.
        QVERIFY(textColor(f.child<QLabel>("eventExampleField")) != QColor("#00aa00"));

        f.child<QPushButton>("applyToEventsButton")->click();
        QCOMPARE(textColor(f.child<QLabel>("eventExampleField")), QColor("#00aa00"));
        QCOMPARE(textColor(f.child<QLabel>("detailsExamplesField")), QColor("#00aa00"));
    }

    void unreadableColourDataShowsNoColour() {
        Fixture f;
        // Stored before open(), so that set-up itself meets text it cannot turn into a colour.
        f.settings.setObject(std::string("not a colour"), keys::dateColor);
        QWidget* window = f.open();
        const QColor plain = window->palette().color(QPalette::WindowText);
        QCOMPARE(textColor(f.child<QLabel>("dateExampleField")), plain);

        std::optional<QColor> offered;
        f.controller.setColorChooser([&](const QColor& initial, const QString&, QWidget*) {
            offered = initial;
            return std::optional<QColor>(QColor(0x10, 0x20, 0x30));
        });
        f.child<QPushButton>("dateColorButton")->click();
        // The first half checks that the chooser was asked at all, the second that it was given no
        // starting colour instead of one made from the bad text.
        QVERIFY(offered && !offered->isValid());
        // The new choice replaces the unreadable text, so the setting can be read from then on.
        QCOMPARE(f.settings.stringForKey(keys::dateColor), std::optional<std::string>("#102030"));
        QCOMPARE(textColor(f.child<QLabel>("dateExampleField")), QColor(0x10, 0x20, 0x30));
    }

    void storedDateStyleSelectsItsRow_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("checkedRow");
        QTest::newRow("first row") << 0 << 0;
        QTest::newRow("last row") << 4 << 4;
        // The rows are numbered 0 to 4. For a number outside that range no button is checked, and
        // QButtonGroup::checkedId() then returns -1.
        QTest::newRow("no such row") << 7 << -1;
        QTest::newRow("negative") << -2 << -1;
    }

    void storedDateStyleSelectsItsRow() {
        QFETCH(int, stored);
        QFETCH(int, checkedRow);
        Fixture f;
        f.settings.setInteger(stored, keys::dateStyle);
        f.open();
        QCOMPARE(f.child<QButtonGroup>("dateStyleMatrix")->checkedId(), checkedRow);
    }

    void choosingDateStyleThree() {
        Fixture f;
        f.open();
        // These labels show one fixed date, each in its own style. They illustrate the choices, so
        // their texts must not follow the style that is chosen.
        const QStringList fields{"dorvaneStyleTextField", "shortStyleTextField",
                                 "medStyleTextField", "longStyleTextField", "fullStyleTextField"};
        QStringList before;
        for (const QString& name : fields) before << f.text(qPrintable(name));
        f.probe = [&] { return std::to_string(f.settings.integerForKey(keys::dateStyle)); };

        QTest::mouseClick(f.child<QRadioButton>("longStyleRadioButton"), Qt::LeftButton);

        QCOMPARE(f.settings.integerForKey(keys::dateStyle), 3);
        // Choosing a row toggles two buttons, the old one off and the new one on, yet only one
        // announcement may go out, with 3 already stored.
        QCOMPARE(f.updates, std::vector<std::string>{"3"});
        QCOMPARE(f.child<QButtonGroup>("dateStyleMatrix")->checkedId(), 3);
        QStringList after;
        for (const QString& name : fields) after << f.text(qPrintable(name));
        QCOMPARE(after, before);
    }

    void displaySettings_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("exampleField");
        QTest::addColumn<QString>("fromButton");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("example");
        // Both settings count alike: 1 shows everything, 2 leaves out the [All Day] or (No
        // Location) marks, and 3 leaves out times or locations altogether. The expected example is
        // an event on which the chosen value makes a visible difference, so its title can change
        // with the value.
        const QString time = keys::allDayOutputFormat, location = keys::locationOutputFormat;
        QTest::newRow("times: no times")
            << time << "eventTimeExampleField"
            << "timesAndAllDayRadioButton"
            << "noTimesRadioButton" << 3 << "Gastroscopy (No Location)";
        QTest::newRow("times: times only")
            << time << "eventTimeExampleField"
            << "timesAndAllDayRadioButton"
            << "timesOnlyRadioButton" << 2 << "Dr. Pellow working (Cathouse)";
        QTest::newRow("times: back to times and all day")
            << time << "eventTimeExampleField"
            << "noTimesRadioButton"
            << "timesAndAllDayRadioButton" << 1 << "Dr. Pellow working [All Day] (Cathouse)";
        QTest::newRow("locations: none")
            << location << "eventLocationExampleField"
            << "allLocationsRadioButton"
            << "noLocationsRadioButton" << 3 << "Dr. Pellow working [All Day]";
        QTest::newRow("locations: known only")
            << location << "eventLocationExampleField"
            << "allLocationsRadioButton"
            << "knownLocationsRadioButton" << 2 << "Gastroscopy [10:00 - 11:30]";
        QTest::newRow("locations: back to every location")
            << location << "eventLocationExampleField"
            << "noLocationsRadioButton"
            << "allLocationsRadioButton" << 1 << "Gastroscopy [10:00 - 11:30] (No Location)";
    }

    void displaySettings() {
        QFETCH(QString, key);
        QFETCH(QString, exampleField);
        QFETCH(QString, fromButton);
        QFETCH(QString, button);
        QFETCH(int, value);
        QFETCH(QString, example);
        const std::string settingKey = key.toStdString();

        Fixture f;
        f.open();
        f.child<QRadioButton>(qPrintable(fromButton))->click();
        // Moving to the starting button can itself announce a change, as from 1 to 3 in the "back
        // to" rows. That update is dropped so that only the click under test is counted.
        f.updates.clear();
        f.probe = [&] { return std::to_string(f.settings.integerForKey(settingKey)); };

        QTest::mouseClick(f.child<QRadioButton>(qPrintable(button)), Qt::LeftButton);

        QCOMPARE(f.updates, std::vector<std::string>{std::to_string(value)});
        QCOMPARE(f.text(qPrintable(exampleField)), example);
        // The label's text was replaced, and the new text must still be shown in the event font.
        QCOMPARE(f.child<QLabel>(qPrintable(exampleField))->font().family(), "Garamond");
    }

    void outOfRangeDisplaySettingShowsTheFullExample() {
        Fixture f;
        // The valid values are 1 to 3, so 0 lies just below the range and 9 above it. With either,
        // no button is checked and the example falls back to the complete line.
        f.settings.setInteger(0, keys::allDayOutputFormat);
        f.settings.setInteger(9, keys::locationOutputFormat);
        f.open();
        QCOMPARE(f.text("eventTimeExampleField"), "Dr. Pellow working [All Day] (Cathouse)");
        QCOMPARE(f.text("eventLocationExampleField"), "Gastroscopy [10:00 - 11:30] (No Location)");
        QCOMPARE(f.child<QButtonGroup>("eventTimeButtonGroup")->checkedId(), -1);
        QCOMPARE(f.child<QButtonGroup>("eventLocationButtonGroup")->checkedId(), -1);
    }

    void rangeAndWeekdayReset() {
        Fixture f;
        f.open();
        auto* interval = f.child<QSpinBox>("monthIntervalSpinBox");
        interval->setValue(6);
        QCOMPARE(f.settings.integerForKey(keys::EndDateInterval), 6);
        QCOMPARE(interval->suffix(), QStringLiteral(" months"));
        // Only the singular needs another suffix, and it has to change along with the value.
        interval->setValue(1);
        QCOMPARE(interval->suffix(), QStringLiteral(" month"));
        // Puts 6 back, so that the 9 typed below differs from the stored number and a missing or
        // late store can be seen.
        interval->setValue(6);
        QVERIFY(f.updates.empty());

        auto* reset = f.child<QCheckBox>("resetWeekdaysCheckBox");
        reset->click();
        // The box starts out checked, so the first click stores 0 and the second stores 1 again.
        QCOMPARE(f.settings.integerForKey(keys::resetWeekdaysOnQuit), 0);
        reset->click();
        QCOMPARE(f.settings.integerForKey(keys::resetWeekdaysOnQuit), 1);

        // A number typed but not yet confirmed is stored before the window announces its closing.
        interval->selectAll();
        QTest::keyClicks(interval, "9");
        // Typing stores nothing by itself, unlike setValue() above, so the 9 is still pending when
        // the window is closed.
        QCOMPARE(f.settings.integerForKey(keys::EndDateInterval), 6);
        f.controller.window()->close();
        // This number was read inside the closing notification: a 6 would mean that the typed 9
        // was stored after the announcement or not at all.
        QCOMPARE(f.intervalAtClose, std::vector<std::int64_t>{9});
    }

    void closingAndOpeningAgain() {
        Fixture f;
        QWidget* window = f.open();
        auto* collections = f.child<QComboBox>("fontCollectionsPopUp");
        collections->setCurrentText("Fixed Width");
        auto* fonts = f.child<QComboBox>("individualFontsPopUp");
        // The last entry is chosen because refilling the list would select the first one, so a
        // repeated set-up would show as a changed font.
        fonts->setCurrentIndex(fonts->count() - 1);
        const QString chosenFont = fonts->currentText();

        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        // The sender is compared by address: observers get the controller itself as the
        // notification's object, not the window.
        QCOMPARE(f.closedSenders, std::vector<const void*>{&f.controller});
        QVERIFY(f.updates.empty());

        // Closing a window that is not open announces nothing.
        window->close();
        QCOMPARE(f.closedSenders.size(), std::size_t{1});

        // The second opening shows the window as it was left: no set-up runs again.
        f.settings.setObject(std::string("Courier"), keys::dateFont);
        // Closing only hides the window. The same one comes back, so the combo box pointers
        // fetched before the closing are still valid here.
        QCOMPARE(f.open(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(collections->currentText(), "Fixed Width");
        QCOMPARE(fonts->currentText(), chosenFont);
        QCOMPARE(f.text("dateFontInformationField"), "Font Name: Helvetica -- Size:16");

        // A window just shown need not be active yet, and keyboard shortcuts work only in an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        // Esc has to announce the closing just as close() did, which adds a second entry with the
        // same sender. The extra parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(f.closedSenders, (std::vector<const void*>{&f.controller, &f.controller}));
    }

private:
    // Optional, so that the pinning lasts from initTestCase() to cleanupTestCase() and not for the
    // lifetime of the test object.
    std::optional<test::PinnedLocaleAndZone> m_pinned;
};

// Creates the application object that widgets need before any of them is made, then runs the
// slots. The .moc file is included because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_MAIN(PreferencesControllerTest)
#include "PreferencesControllerTest.moc"
