// The window in German (the test runs with LANGUAGE=de and LC_ALL=de_DE.UTF-8): its texts come
// from the German translation and the weekday boxes start on Monday. And the translations keep
// up with the sources: the template holds every text lupdate finds in them, and the German
// translation has a finished translation of each.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <map>
#include <set>

#include "app/gui/DorvaneSession.h"
#include "app/gui/Translations.h"
#include "gui/support/WindowFixture.h"
#include "mainwindow/MainWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "preferences/PreferencesController.h"
#include "support/TestSupport.h"

using namespace dorvane;

namespace {

const QString kTranslations = QStringLiteral(DORVANE_SOURCE_DIR "/translations/");

// A message of a .ts file: its context, source text and disambiguating comment.
using MessageKey = std::tuple<QString, QString, QString>;

struct Translation {
    QString text;
    QString type;  // "unfinished", "vanished", "obsolete" or empty when finished
};

QString describe(const MessageKey& key) {
    return std::get<0>(key) + QStringLiteral(" \"") + std::get<1>(key) + u'"';
}

// Every message of the .ts file at `path`, with its translation.
std::map<MessageKey, Translation> readMessages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    std::map<MessageKey, Translation> messages;
    QXmlStreamReader xml(&file);
    QString context;
    MessageKey key;
    Translation translation;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("message")) {
                key = {context, QString(), QString()};
                translation = {};
            } else if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("source")) {
                std::get<1>(key) = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                std::get<2>(key) = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                translation.type = xml.attributes().value(QLatin1String("type")).toString();
                translation.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            messages[key] = translation;
        }
    }
    if (xml.hasError()) qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

// The %1…%99 a text fills in, and whether it names a keyboard mnemonic ("&x", not "&&").
std::multiset<QString> placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    std::multiset<QString> found;
    for (const auto& match : placeholder.globalMatch(text)) found.insert(match.captured());
    return found;
}
bool hasMnemonic(const QString& text) {
    static const QRegularExpression mnemonic(QStringLiteral("(^|[^&])&[^&\\s]"));
    return text.contains(mnemonic);
}

// The texts a person reads on `window` and its children: buttons, labels, group titles, tabs,
// menus and their commands.
QStringList visibleTexts(QWidget* window) {
    QStringList texts{window->windowTitle()};
    for (auto* button : window->findChildren<QAbstractButton*>()) texts << button->text();
    for (auto* label : window->findChildren<QLabel*>()) texts << label->text();
    for (auto* group : window->findChildren<QGroupBox*>()) texts << group->title();
    for (auto* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    for (auto* menu : window->findChildren<QMenu*>()) texts << menu->title();
    for (auto* action : window->findChildren<QAction*>()) texts << action->text();
    for (auto* list : window->findChildren<QComboBox*>()) {
        for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    }
    texts.removeAll(QString());
    return texts;
}

}  // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        applyUserEnvironment();
        installTranslations();
    }

    void theWindowSpeaksGerman() {
        test::TemporaryFolder folder;
        SettingsStore settings(folder / "settings.json");
        NotificationCenter nc;
        DorvaneSession session(settings, nc);
        session.start();
        MainWindow& window = session.window();
        PreferencesController preferences(settings, nc, &window);
        preferences.showWindow();

        // Texts of the interface files, and texts the code sets.
        QCOMPARE(window.goButton()->text(), QStringLiteral("&Los"));
        QCOMPARE(window.fileMenu()->title(), QStringLiteral("&Datei"));
        QCOMPARE(window.allButton()->text(), QStringLiteral("&Alle abwählen"));
        QCOMPARE(window.goStatusLabel()->text(),
                 QStringLiteral("Sobald Sie Kalender ausgewählt haben, wird die Schaltfläche "
                                "„Los“ aktiviert."));
        QCOMPARE(preferences.window()->windowTitle(), QStringLiteral("Einstellungen"));

        // No English text is left where the translation has another.
        std::map<QString, QString> german;
        for (const auto& [key, translation] : readMessages(kTranslations + "dorvane_de.ts")) {
            if (translation.text != std::get<1>(key)) german[std::get<1>(key)] = translation.text;
        }
        QStringList english;
        for (QWidget* shown : {static_cast<QWidget*>(&window), preferences.window()}) {
            for (const QString& text : visibleTexts(shown)) {
                if (german.count(text)) english << text;
            }
        }
        QVERIFY2(english.isEmpty(), qPrintable("untranslated: " + english.join(" | ")));
        // Each Alt+letter of the German window reaches one control or menu.
        const QStringList clashes = test::sharedMnemonics(window);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u'\n')));

        // The German week starts on Monday; each box still stands for its own day.
        const std::array<QCheckBox*, 7> boxes = window.weekdayBoxes();  // Sunday first
        const QStringList names{"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                "Donnerstag", "Freitag", "Samstag"};
        QLayout* row = window.weekdayLayout();
        QCOMPARE(row->count(), 7);
        for (int day = 0; day < 7; ++day) {
            QCOMPARE(boxes[day]->text(), names[day]);
            QCOMPARE(row->itemAt((day + 6) % 7)->widget(), boxes[day]);
        }
        QCOMPARE(boxes[1]->property("tag").toInt(), 1);  // Monday, day 1 of the German week
        QCOMPARE(boxes[0]->property("tag").toInt(), 7);  // Sunday, day 7
    }

    // What the stores report, in German: a calendar file that is not there, and the desktop
    // store's calendars missing (said once, in words of the desktop); the font collections
    // by their German names, each still the collection it names.
    void reportsAndFontCollectionsSpeakGerman() {
        test::WindowFixture w;
        const std::filesystem::path missing = w.folder / "fehlt.ics";
        w.start({missing});
        QCOMPARE(w.find<QLabel>("sourceProblemsLabel")->text(),
                 QString::fromStdString(missing.string()) +
                     QStringLiteral(": kann nicht gelesen werden: Datei oder Ordner gibt es "
                                    "nicht"));
        QCOMPARE(w.find<QLabel>("passingNoticeLabel")->text(),
                 QStringLiteral("Der Kalenderspeicher der Arbeitsumgebung läuft nicht, daher "
                                "fehlen seine Kalender."));

        PreferencesController preferences(w.settings, w.nc, &w.session->window());
        preferences.showWindow();
        auto* collections = test::child<QComboBox>(*preferences.window(), "fontCollectionsPopUp");
        QStringList names;
        for (int i = 0; i < collections->count(); ++i) names << collections->itemText(i);
        QCOMPARE(names,
                 (QStringList{"Alle Schriften", "Feste Breite", "Mit Serifen", "Ohne Serifen"}));
        collections->setCurrentText(QStringLiteral("Mit Serifen"));
        auto* fonts = test::child<QComboBox>(*preferences.window(), "individualFontsPopUp");
        QVERIFY(fonts->findText(QStringLiteral("DejaVu Serif")) >= 0);
        QCOMPARE(fonts->findText(QStringLiteral("DejaVu Sans")), -1);
    }

    void everyTextOfTheSourcesHasAFinishedGermanTranslation() {
        // The template as lupdate makes it from today's sources.
        QTemporaryDir folder;
        const QString fresh = folder.filePath(QStringLiteral("dorvane.ts"));
        QStringList arguments = QStringLiteral(DORVANE_LUPDATE_ARGUMENTS).split(u'|');
        arguments << QStringLiteral("-ts") << fresh;
        QProcess lupdate;
        lupdate.start(QStringLiteral(DORVANE_LUPDATE), arguments);
        QVERIFY(lupdate.waitForFinished(60000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
        const auto sources = readMessages(fresh);
        QVERIFY(!sources.empty());

        std::set<MessageKey> current, stored;
        for (const auto& message : sources) current.insert(message.first);
        for (const auto& message : readMessages(kTranslations + "dorvane.ts")) {
            stored.insert(message.first);
        }
        QVERIFY2(current == stored,
                 "translations/dorvane.ts is out of date: run `ninja -C build "
                 "update_translations`");

        const auto german = readMessages(kTranslations + "dorvane_de.ts");
        QStringList problems;
        for (const auto& [key, unused] : sources) {
            const QString& source = std::get<1>(key);
            const auto found = german.find(key);
            if (found == german.end()) {
                problems << "missing: " + describe(key);
            } else if (!found->second.type.isEmpty() || found->second.text.isEmpty()) {
                problems << "not finished: " + describe(key);
            } else if (placeholders(found->second.text) != placeholders(source)) {
                problems << "other placeholders: " + describe(key);
            } else if (hasMnemonic(found->second.text) != hasMnemonic(source)) {
                problems << "mnemonic lost or added: " + describe(key);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
