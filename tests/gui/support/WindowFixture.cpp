/*
 * Brings a DorvaneSession up for GUI tests and inspects the window it opens. start() and open()
 * each put a new session into the fixture, start it and then block in settle() until the busy bar
 * is hidden, so a test continues with the results in place. showActive() uses that session and
 * therefore has to come after one of them. sharedMnemonics() collects letters into multimaps, from
 * which addClashes() reports those with several owners. Waits that run out end the program through
 * qFatal, while a screenshot that cannot be saved only logs a warning.
 */
#include "gui/support/WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <map>
#include <utility>

#include "mainwindow/MainWindow.h"

namespace dorvane::test {

void settle(const QWidget& control) {
    const QWidget* window = control.window();
    const auto* busy = child<QProgressBar>(*window, "busyBar");
    // qWaitFor keeps handling events while it polls, so queued results can still reach the window.
    // isHidden() tests the bar's own hide state; !isVisible() would hold at once in a window that
    // has not been shown.
    if (!QTest::qWaitFor([busy] { return busy->isHidden(); }, 30000)) {
        qFatal("the window was still busy after 30 s");
    }
}

namespace {

// The letter after a single '&' of `text`, lower-cased; none when it has no mnemonic.
QChar mnemonicOf(const QString& text) {
    // Stopping one short keeps text[i + 1] in range, so a trailing '&' gives no letter.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            // Steps over both halves of "&&", which Qt draws as a plain ampersand: "A && &B" gives
            // 'b', "A && B" none.
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Adds a line to `clashes` for each letter more than one of `owners` (text by letter) uses.
void addClashes(const std::multimap<QChar, QString>& owners, const QString& scope,
                QStringList& clashes) {
    for (auto it = owners.begin(); it != owners.end();) {
        // Equal letters are adjacent in a multimap, so jumping from one range to the next reports
        // a letter once however many owners it has.
        const auto [first, last] = owners.equal_range(it->first);
        if (std::next(first) != last) {
            QStringList texts;
            for (auto owner = first; owner != last; ++owner) texts << owner->second;
            // The three-argument arg() substitutes in one pass, so a "%1" inside a control's text
            // stays as it is.
            clashes << QStringLiteral("%1: Alt+%2 for %3")
                           .arg(scope, QString(it->first), texts.join(QStringLiteral(", ")));
        }
        it = last;
    }
}

}  // namespace

void keepScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // grab() renders the widget even when it is not on screen. save() takes the format from the
    // suffix and does not create the folder.
    if (!widget.grab().save(file)) qWarning("could not save %s", qPrintable(file));
}

QStringList sharedMnemonics(const QWidget& window) {
    std::multimap<QChar, QString> owners;
    const auto add = [&owners](const QString& text) {
        if (const QChar letter = mnemonicOf(text); !letter.isNull()) owners.emplace(letter, text);
    };
    // isVisibleTo() asks whether the control would show if the window did, so the check also works
    // before show() and leaves out controls inside a hidden parent.
    const auto shown = [&window](const QWidget* widget) { return widget->isVisibleTo(&window); };
    for (const auto* button : window.findChildren<QAbstractButton*>()) {
        if (shown(button)) add(button->text());
    }
    for (const auto* label : window.findChildren<QLabel*>()) {
        if (shown(label)) add(label->text());
    }
    for (const auto* group : window.findChildren<QGroupBox*>()) {
        if (shown(group)) add(group->title());
    }
    for (const auto* tabs : window.findChildren<QTabBar*>()) {
        if (!shown(tabs)) continue;
        for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
    }
    QStringList clashes;
    for (const auto* bar : window.findChildren<QMenuBar*>()) {
        for (const QAction* action : bar->actions()) {
            if (action->isVisible()) add(action->text());
        }
    }
    addClashes(owners, QStringLiteral("window"), clashes);
    // Each menu gets its own map, because its letters compete only with each other. The menu's own
    // visibility is not tested, since a closed menu is hidden.
    for (const auto* menu : window.findChildren<QMenu*>()) {
        std::multimap<QChar, QString> commands;
        for (const QAction* action : menu->actions()) {
            const QChar letter = mnemonicOf(action->text());
            if (action->isVisible() && !letter.isNull()) commands.emplace(letter, action->text());
        }
        addClashes(commands, menu->title(), clashes);
    }
    return clashes;
}

void WindowFixture::store(const std::map<std::string, SettingValue>& values) {
    for (const auto& [key, value] : values) settings.setObject(value, key);
}

void WindowFixture::start(std::vector<std::filesystem::path> sources,
                          DorvaneAppDelegate::WebAddresses addresses) {
    // The new session is built before the assignment destroys any earlier one, so the two briefly
    // exist together over the same settings and notification centre.
    session =
        std::make_unique<DorvaneSession>(settings, nc, std::move(sources), std::move(addresses));
    session->start();
    settle();
}

void WindowFixture::open(const cli::WindowOptions& options) {
    session = std::make_unique<DorvaneSession>(settings, nc, options.common.sources);
    session->start(options.opened);
    settle();
}

std::filesystem::path WindowFixture::writeMeetingCalendar() {
    const std::filesystem::path file = folder / "work.ics";
    writeFile(file, calendarText(eventText("1",
                                           "DTSTART:20240205T080000Z\r\n"
                                           "DTEND:20240205T090000Z\r\n",
                                           "Meeting"),
                                 "work"));
    return file;
}

void WindowFixture::showActive() {
    MainWindow& window = session->window();
    window.show();
    // Activation is only a request to the window system, hence the wait before a test relies on
    // keyboard focus.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) qFatal("the window did not become active");
}

}  // namespace dorvane::test
