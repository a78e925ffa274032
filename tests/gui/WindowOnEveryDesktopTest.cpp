// The main window on the desktops people have, offscreen: it fits a 1280×800 screen (run once
// at scale 1 and once with QT_SCALE_FACTOR=2, the same screen of 2560×1600 pixels), its tables'
// tick boxes and its search field's placeholder stay visible on a dark palette, and a screen
// reader finds a name for every control.
// With DORVANE_SCREENSHOT_DIR set it also saves the window as drawn, for a person to look at.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>
#include <set>

#include "gui/support/WindowFixture.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/MainWindow.h"
#include "platform/Clock.h"

using namespace dorvane;

namespace {

// The logical size of a 1280×800 screen, and of a 2560×1600 screen at scale 2, less room for a
// title bar and a panel.
const QSize kSmallScreen(1280, 800 - 64);

// A dark palette as dark desktop themes give it.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x6f, 0xd6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The contrast ratio of two colours as accessibility guidelines define it (1 to 21).
double contrast(QColor a, QColor b) {
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

struct Window : test::WindowFixture {
    Window() {
        start({writeMeetingCalendar()});
        tables().calendarTableSelected(0);
        settle();
        showActive();
    }
};

}  // namespace

class WindowOnEveryDesktopTest : public QObject {
    Q_OBJECT

private:
    // The highest contrast against `ground` of any pixel of `area` (logical pixels) in `image`.
    static double bestContrast(const QImage& image, const QRect& area, const QColor& ground) {
        const qreal scale = image.devicePixelRatio();
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = image.pixelColor(int(x * scale), int(y * scale));
                best = std::max(best, contrast(pixel, ground));
            }
        }
        return best;
    }

    // The tick box of the first row of `table`, unticked, stands out from the table's ground.
    static void checkUntickedBoxShows(QTableView* table) {
        const QModelIndex box = table->model()->index(0, 0);
        QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.rect = table->visualRect(box);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect indicator =
            table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
        const QImage image = table->viewport()->grab().toImage();
        const QColor ground = table->palette().color(QPalette::Base);
        const double best = bestContrast(image, indicator, ground);
        QVERIFY2(best >= 3.0,
                 qPrintable(QStringLiteral("%1: contrast %2").arg(table->objectName()).arg(best)));
    }

    // The indicator of `button` (a radio button or check box), unticked, stands out from the
    // window's ground as much as a control must (3:1).
    static void checkUntickedIndicatorShows(QAbstractButton* button) {
        QVERIFY(!button->isChecked());
        QStyleOptionButton option;
        option.initFrom(button);
        const bool round = qobject_cast<QRadioButton*>(button) != nullptr;
        const QRect indicator = button->style()->subElementRect(
            round ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
            button);
        const QImage image = button->grab().toImage();
        const QColor ground = button->palette().color(QPalette::Window);
        const double best = bestContrast(image, indicator, ground);
        QVERIFY2(best >= 3.0,
                 qPrintable(QStringLiteral("%1: contrast %2").arg(button->objectName()).arg(best)));
    }

private slots:
    void init() { clock::pinNow(test::at("2024-02-01T09:00:00Z")); }
    void cleanup() { clock::pinNow(std::nullopt); }

    // The window can be made small enough for the screen, and opens no larger than the screen
    // where it fits.
    void theWindowFitsASmallScreen() {
        Window w;
        MainWindow& window = w.session->window();
        const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
        QVERIFY2(least.width() <= kSmallScreen.width() && least.height() <= kSmallScreen.height(),
                 qPrintable(QStringLiteral("least size %1×%2 at scale %3")
                                .arg(least.width())
                                .arg(least.height())
                                .arg(window.devicePixelRatio())));
        // The offscreen screen is 800×600: smaller than the window would like, and than its
        // least width.
        const QSize room = window.screen()->availableGeometry().size().expandedTo(least);
        QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
                 qPrintable(QStringLiteral("opened %1×%2 where %3×%4 fits")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(room.width())
                                .arg(room.height())));
        window.resize(least);
        test::keepScreenshot(window,
                             QStringLiteral("smallest-at-scale-%1").arg(window.devicePixelRatio()));
    }

    // On a dark palette an unticked box of either table stands out from the table's ground as
    // much as a control must (3:1).
    void untickedBoxesShowOnADarkPalette() {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkPalette());
        {
            Window w;
            // The tick boxes of the first location and then of the calendar, unticked.
            w.tables().locationTableClicked(0);
            w.settle();
            checkUntickedBoxShows(w.locationTable());
            w.tables().calendarTableSelected(0);
            w.settle();
            checkUntickedBoxShows(w.calendarTable());
            test::keepScreenshot(w.session->window(), QStringLiteral("dark"));
        }
        QApplication::setPalette(before);
    }

    // On a dark palette an unticked radio button (an output form not chosen) and an unticked
    // weekday box stand out from the window as much as a control must (3:1).
    void untickedRadioButtonsAndBoxesShowOnADarkPalette() {
        const QPalette before = QApplication::palette();
        QApplication::setPalette(darkPalette());
        {
            Window w;
            MainWindow& window = w.session->window();
            checkUntickedIndicatorShows(w.find<QRadioButton>("htmlRadioButton"));
            QCheckBox* monday = window.weekdayBoxes()[1];
            monday->click();
            checkUntickedIndicatorShows(monday);
            test::keepScreenshot(window, QStringLiteral("dark-radio"));
        }
        QApplication::setPalette(before);
    }

    // The search field's placeholder stands out from the field's ground as text must (4.5:1) on
    // a dark palette given while the window is open, and stays dimmer than a typed text.
    void searchPlaceholderReadsOnADarkPalette() {
        const QPalette before = QApplication::palette();
        {
            Window w;
            QApplication::setPalette(darkPalette());
            auto* search = w.find<QLineEdit>("searchLineEdit");
            QVERIFY(search->text().isEmpty() && !search->placeholderText().isEmpty());
            const QColor ground = search->palette().color(QPalette::Base);
            // Inside the frame: the placeholder's line, and nothing else drawn there.
            const QRect inside = search->rect().adjusted(4, 4, -4, -4);
            const double best = bestContrast(search->grab().toImage(), inside, ground);
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(best)));
            QVERIFY(best < contrast(search->palette().color(QPalette::Text), ground));
            const QString placeholder = search->placeholderText();
            search->setPlaceholderText(QString());
            QVERIFY(bestContrast(search->grab().toImage(), inside, ground) < 1.1);
            search->setPlaceholderText(placeholder);
        }
        QApplication::setPalette(before);
    }

    // Every control that takes the focus has a name a screen reader says, and each tick box of
    // the tables names what it ticks.
    void everyControlHasAnAccessibleName() {
        Window w;
        QStringList unnamed;
        std::set<QAccessibleInterface*> seen;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (!node || !seen.insert(node).second) return;
            const auto* widget = qobject_cast<const QWidget*>(node->object());
            const bool focusable = widget && widget->isVisible() &&
                                   widget->focusPolicy() != Qt::NoFocus && !node->state().invisible;
            if (focusable && node->text(QAccessible::Name).trimmed().isEmpty()) {
                unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                         widget->metaObject()->className());
            }
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(&w.session->window()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

        for (QTableView* table : {w.calendarTable(), w.locationTable()}) {
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
            QAccessibleTableInterface* cells = view->tableInterface();
            QVERIFY(cells);
            QAccessibleInterface* box = cells->cellAt(0, 0);
            QVERIFY(box);
            const QString name = box->text(QAccessible::Name);
            const QString row = table->model()->index(0, 1).data().toString();
            QVERIFY2(!row.isEmpty() && name.contains(row), qPrintable(name + " / " + row));
        }
    }
};

QTEST_MAIN(WindowOnEveryDesktopTest)
#include "WindowOnEveryDesktopTest.moc"
