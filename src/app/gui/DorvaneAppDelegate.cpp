#include "app/gui/DorvaneAppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>

#include "app/gui/GentleReviewerController.h"
#include "calendar/ZUBDateForms.h"
#include "mainwindow/DateField.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TimeAndLocale.h"
#include "preferences/PreferencesController.h"
#include "qtbridge/QtConversions.h"

#ifndef DORVANE_DESKTOP_APPS_URL
#define DORVANE_DESKTOP_APPS_URL ""
#endif
#ifndef DORVANE_PHONE_APPS_URL
#define DORVANE_PHONE_APPS_URL ""
#endif
#ifndef DORVANE_PHONE_APP_STORE_URL
#define DORVANE_PHONE_APP_STORE_URL ""
#endif

namespace dorvane {

namespace {

// The property under which a weekday check box carries its tag.
constexpr const char* kTag = "tag";

QString chosenStatus() {
    return DorvaneAppDelegate::tr(
        "Click the Go button to fill your Clipboard with the Event Information currently in the "
        "Event Window:");
}
QString notChosenStatus() {
    return DorvaneAppDelegate::tr(
        "When you have chosen some calendars, the Go button will be activated.");
}

QString confirmationFor(std::int64_t outputType) {
    switch (outputType) {
        case 0:
            return u'\n' + DorvaneAppDelegate::tr(
                               "Your Event Information is now in the clipboard as plain text.  "
                               "Paste it freely.");
        case 1:
            return u'\n' + DorvaneAppDelegate::tr(
                               "Your Event Information is now in the clipboard as HTML formatted "
                               "text.  Put in on the web.");
        case 3:
            return u'\n' + DorvaneAppDelegate::tr(
                               "Your Event Information is now in the clipboard as Markdown.  "
                               "Paste it into a chat, a wiki or an issue.");
        default:
            return u'\n' + DorvaneAppDelegate::tr(
                               "Your Event Information is now in the clipboard as Rich Text.  "
                               "Paste it into a document that can handle it.");
    }
}

// Sunday first, as Qt numbers the days.
constexpr Qt::DayOfWeek kDaysSundayFirst[7] = {Qt::Sunday,   Qt::Monday, Qt::Tuesday, Qt::Wednesday,
                                               Qt::Thursday, Qt::Friday, Qt::Saturday};

QLocale userLocale() { return QLocale(QString::fromStdString(userLocaleId())); }

}  // namespace

DorvaneAppDelegate::WebAddresses DorvaneAppDelegate::WebAddresses::configured() {
    return {QStringLiteral(DORVANE_DESKTOP_APPS_URL), QStringLiteral(DORVANE_PHONE_APPS_URL),
            QStringLiteral(DORVANE_PHONE_APP_STORE_URL)};
}

DorvaneAppDelegate::DorvaneAppDelegate(SettingsStore& settings, NotificationCenter& center,
                                       MainWindow& window, WebAddresses addresses, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      nc(center),
      m_mainWindow(window),
      m_addresses(std::move(addresses)) {
    intervalDisplay = window.intervalLabel();
    goDisplay = window.goStatusLabel();
    outputMatrix = window.outputTypeGroup();
    tabView = window.tabWidget();
    setWindow(&window);
    setStartDatePicker(window.startDateEdit());
    setEndDatePicker(window.endDateEdit());
    setGoButton(window.goButton());
    m_weekdayBoxes = window.weekdayBoxes();
    connectControls();
}

DorvaneAppDelegate::~DorvaneAppDelegate() = default;

QPushButton* DorvaneAppDelegate::goButton() const { return m_goButton; }
void DorvaneAppDelegate::setGoButton(QPushButton* button) { m_goButton = button; }

void DorvaneAppDelegate::connectControls() {
    MainWindow* w = &m_mainWindow;

    // The date controls store what the user picks, then tell the delegate.
    connect(m_startDatePicker, &QDateTimeEdit::dateTimeChanged, this,
            [this](const QDateTime& value) {
                m_settings.setObject(qt::toTimePoint(value), keys::StartDate);
                moveEndDate(m_startDatePicker);
            });
    connect(m_endDatePicker, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        m_settings.setObject(qt::toTimePoint(value), keys::EndDate);
        endDateBeingMoved(m_endDatePicker);
    });

    // Each weekday box stores its own state, then has its tag toggled in the mask.
    for (int day = 0; day < 7; ++day) {
        QCheckBox* box = m_weekdayBoxes[day];
        connect(box, &QCheckBox::clicked, this, [this, box, day](bool checked) {
            m_settings.setInteger(checked ? 1 : 0, keys::weekdayStateKeys[day]);
            weekdayCheckbox(box);
        });
    }

    connect(outputMatrix, &QButtonGroup::idClicked, this,
            [this](int id) { m_settings.setInteger(id, keys::OutputType); });

    connect(w->goButton(), &QPushButton::clicked, this, [this] { go(m_goButton); });
    connect(w->goAction(), &QAction::triggered, this, [this, w] { go(w->goAction()); });
    connect(w->quitAction(), &QAction::triggered, this, [this, w] { quit(w->quitAction()); });
    connect(w->mainWindowAction(), &QAction::triggered, this,
            [this, w] { openMainWindow(w->mainWindowAction()); });
    connect(w->preferencesAction(), &QAction::triggered, this,
            [this, w] { openPreferences(w->preferencesAction()); });

    struct WebCommand {
        QAction* action;
        const QString& address;
        void (DorvaneAppDelegate::*run)(QObject*);
    };
    for (const WebCommand& command :
         {WebCommand{w->desktopAppsAction(), m_addresses.desktopApps,
                     &DorvaneAppDelegate::moreMacApps},
          WebCommand{w->phoneAppsAction(), m_addresses.phoneApps, &DorvaneAppDelegate::iosApps},
          WebCommand{w->phoneAppStoreAction(), m_addresses.phoneAppStore,
                     &DorvaneAppDelegate::iosLumisk}}) {
        command.action->setVisible(!command.address.isEmpty());
        connect(command.action, &QAction::triggered, this,
                [this, action = command.action, run = command.run] { (this->*run)(action); });
    }
    const bool anyAddress = !m_addresses.desktopApps.isEmpty() ||
                            !m_addresses.phoneApps.isEmpty() ||
                            !m_addresses.phoneAppStore.isEmpty();
    w->helpMenu()->menuAction()->setVisible(anyAddress);

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}

void DorvaneAppDelegate::awakeFromNib() {
    registerDefaults(m_settings);
    nc.addObserver(notifications::PreferencePaneClosed, [this](const auto&) { updateDisplays(); });
    nc.addObserver(notifications::CalendarTableClicked, [this](const auto&) { updateDisplays(); });
    // A new interval moves the end date, and a new range is processed again.
    nc.addObserver(notifications::PreferencePaneClosed, [this](const auto&) {
        if (updateEndDate()) processWhenCalendarsChosen();
    });
}

std::array<int, 7> DorvaneAppDelegate::localWeekdayNumbers() {
    // The week of Sunday 21 May 1961, numbered as the records number their days. Noon keeps
    // each moment clear of daylight-saving changes.
    const ZUBDateForms forms;
    std::array<int, 7> numbers{};
    for (int day = 0; day < 7; ++day) {
        numbers[day] =
            static_cast<int>(forms.fetchWeekdayInteger(fromLocal({1961, 5, 21 + day, 12, 0})));
    }
    return numbers;
}

void DorvaneAppDelegate::applicationDidFinishLaunching() {
    determineLocaleSunday();
    m_weekdayStates.assign(std::begin(keys::weekdayStateKeys), std::end(keys::weekdayStateKeys));

    // Each box carries the number its day has in the locale's week, so that unticking it
    // removes exactly that day; the boxes stand in the locale's week order.
    const std::array<int, 7> numbers = localWeekdayNumbers();
    const std::int64_t subtractor = m_settings.integerForKey(keys::localeSundaySubtractor);
    const QLocale locale = userLocale();
    std::array<int, 7> order{0, 1, 2, 3, 4, 5, 6};
    std::stable_sort(order.begin(), order.end(),
                     [&numbers](int a, int b) { return numbers[a] < numbers[b]; });
    IntegerList tickedDays;
    for (int day : order) {
        QCheckBox* box = m_weekdayBoxes[day];
        box->setProperty(kTag, static_cast<qlonglong>(numbers[day] + subtractor));
        box->setText(locale.standaloneDayName(kDaysSundayFirst[day], QLocale::LongFormat));
        const bool ticked = m_settings.integerForKey(m_weekdayStates[day]) != 0;
        box->setChecked(ticked);
        if (ticked) tickedDays.push_back(numbers[day]);
    }
    m_mainWindow.arrangeWeekdays(order);
    // The mask numbers the days as the locale of its last run did; a locale whose week starts
    // on another day would shift it by a day. The boxes' own states say which days are meant.
    IntegerList mask = m_settings.integerArrayForKey(keys::weekdayMasterArray);
    std::sort(mask.begin(), mask.end());
    std::sort(tickedDays.begin(), tickedDays.end());
    if (mask != tickedDays) m_settings.setObject(tickedDays, keys::weekdayMasterArray);

    const TimePoint now = clock::now();
    {
        const QSignalBlocker blocker(m_startDatePicker);
        m_startDatePicker->setDateTime(qt::toQDateTime(now));
    }
    m_settings.setObject(now, keys::StartDate);
    moveEndDate(this);

    if (QAbstractButton* button =
            outputMatrix->button(static_cast<int>(m_settings.integerForKey(keys::OutputType)))) {
        button->setChecked(true);
    }
    updateDisplays();
    tabView->setCurrentIndex(0);
}

void DorvaneAppDelegate::determineLocaleSunday() {
    // 21 May 1961 was a Sunday; a locale that numbers it 0 counts its week from 0.
    if (ZUBDateForms().fetchWeekdayInteger(fromLocal({1961, 5, 21, 12, 0})) == 0) {
        m_settings.setInteger(1, keys::localeSundaySubtractor);
    }
}

bool DorvaneAppDelegate::updateEndDate() {
    const auto months = static_cast<int>(m_settings.integerForKey(keys::EndDateInterval));
    const TimePoint start = qt::toTimePoint(m_startDatePicker->dateTime());
    const QDateTime before = m_endDatePicker->dateTime();
    {
        const QSignalBlocker blocker(m_endDatePicker);
        m_endDatePicker->setDateTime(qt::toQDateTime(addCalendarMonths(start, months)));
    }
    m_settings.setObject(qt::toTimePoint(m_endDatePicker->dateTime()), keys::EndDate);
    return m_endDatePicker->dateTime() != before;
}

void DorvaneAppDelegate::moveEndDate(QObject* sender) {
    updateEndDate();
    // At start the range is set before any calendar could be chosen.
    if (sender != this) processWhenCalendarsChosen();
}

void DorvaneAppDelegate::processWhenCalendarsChosen() {
    if (!m_settings.stringArrayForKey(keys::CurrentCalendars).empty()) {
        nc.postNotificationName(notifications::ProcessEvents);
    }
}

void DorvaneAppDelegate::endDateBeingMoved(QObject*) {
    nc.postNotificationName(notifications::ProcessEvents);
}

void DorvaneAppDelegate::weekdayCheckbox(QObject* sender) {
    const std::int64_t tag = sender ? sender->property(kTag).toLongLong() : 0;
    constructweekdayMasterArray(tag - m_settings.integerForKey(keys::localeSundaySubtractor));
}

void DorvaneAppDelegate::constructweekdayMasterArray(std::int64_t n) {
    IntegerList mask = m_settings.integerArrayForKey(keys::weekdayMasterArray);
    if (auto found = std::find(mask.begin(), mask.end(), n); found != mask.end()) {
        mask.erase(found);
    } else {
        mask.push_back(n);
    }
    m_settings.setObject(mask, keys::weekdayMasterArray);
    processWhenCalendarsChosen();
}

void DorvaneAppDelegate::updateDisplays() {
    const bool chosen = !m_settings.stringArrayForKey(keys::CurrentCalendars).empty();
    updateGoDisplay(chosen ? chosenStatus() : notChosenStatus(), 1);
    if (m_goButton) m_goButton->setEnabled(chosen);
    showIntervalLine();
}

void DorvaneAppDelegate::showIntervalLine() {
    QPalette palette = intervalDisplay->palette();
    // Pure blue on a light window; on a dark one a light blue that stays readable.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::WindowText, dark ? QColor(120, 170, 255) : QColor(0, 0, 255));
    intervalDisplay->setPalette(palette);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(18);
    font.setBold(true);
    intervalDisplay->setFont(font);
    // The pattern is an ICU message, so the plural follows the rules of the user's locale.
    const QString pattern =
        tr("Default interval is set to {0, plural, one {# month} other {# months}}");
    intervalDisplay->setText(QString::fromStdString(
        pluralText(pattern.toStdString(), m_settings.integerForKey(keys::EndDateInterval))));
}

void DorvaneAppDelegate::updateGoDisplay(const QString& text, int withColor) {
    const bool status = withColor == 1;
    QPalette palette = goDisplay->palette();
    palette.setColor(QPalette::WindowText, status ? QColor(153, 102, 51) : QColor(255, 0, 0));
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    goDisplay->setPalette(palette);
    goDisplay->setAutoFillBackground(!status);
    goDisplay->setFrameShape(status ? QFrame::NoFrame : QFrame::Box);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(status ? 12 : 14);
    goDisplay->setFont(font);
    goDisplay->setText(text);
}

void DorvaneAppDelegate::applicationWillTerminate() {
    if (m_terminated) return;
    m_terminated = true;
    // One write: each write reaches the disk before it returns, and quitting must not wait.
    std::map<std::string, SettingValue> changes{{keys::CurrentCalendars, TextList{}},
                                                {keys::CurrentLocations, TextList{}}};
    if (m_settings.integerForKey(keys::resetWeekdaysOnQuit) == 1) {
        changes.emplace(keys::weekdayMasterArray, IntegerList{1, 2, 3, 4, 5, 6, 7});
        for (const std::string& key : m_weekdayStates) {
            // Only a day that reads as unticked is ticked again; any other value stays.
            if (m_settings.integerForKey(key) == 0) changes.emplace(key, std::int64_t{1});
        }
    }
    m_settings.setObjects(changes);
}

void DorvaneAppDelegate::go(QObject*) {
    if (m_settings.stringArrayForKey(keys::CurrentCalendars).empty()) {
        auto* alert = new QMessageBox(m_window);
        alert->setObjectName(QStringLiteral("alertMessageBox"));
        alert->setIcon(QMessageBox::Information);
        alert->setWindowTitle(QStringLiteral("Dorvane"));
        alert->addButton(tr("OK"), QMessageBox::AcceptRole);
        alert->setText(tr("Try Again."));
        alert->setInformativeText(
            tr("You have not selected any calendar(s) from which to process Events."));
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(alert, &QMessageBox::finished, this, &DorvaneAppDelegate::alertDidEnd);
        alert->open();
        return;
    }
    if (m_listCopier) {
        // Said once the list is on the clipboard, not before: pasting now would paste the old.
        QPointer<DorvaneAppDelegate> self(this);
        const auto finished = [self](const DRVTableViewController::CopyOutcome& outcome) {
            if (self) self->copyFinished(outcome);
        };
        if (const std::optional<QString> whyNot = m_listCopier(finished)) {
            copyFinished(DRVTableViewController::CopyOutcome::notMade(*whyNot));
            return;
        }
        updateGoDisplay(tr("Copying the list…"), 1);
    } else {
        nc.postNotificationName(notifications::OutputToPasteboard);
        updateGoDisplay(confirmationFor(m_settings.integerForKey(keys::OutputType)), 2);
    }
    const std::int64_t count = m_settings.integerForKey(keys::goCount) + 1;
    m_settings.setInteger(count, keys::goCount);
    if (count == 5) {
        m_gentle = std::make_unique<GentleReviewerController>(m_window);
        m_gentle->showWindow(this);
    }
}

void DorvaneAppDelegate::copyFinished(const DRVTableViewController::CopyOutcome& outcome) {
    if (outcome.copied) {
        updateGoDisplay(confirmationFor(m_settings.integerForKey(keys::OutputType)), 2);
    } else if (outcome.cancelled) {
        updateGoDisplay(u'\n' + tr("Copy cancelled. The clipboard is unchanged."), 2);
    } else {
        updateGoDisplay(
            u'\n' + tr("Nothing to copy: %1. The clipboard is unchanged.").arg(outcome.whyNot), 2);
    }
}

void DorvaneAppDelegate::alertDidEnd(int) {}

void DorvaneAppDelegate::openPreferences(QObject*) {
    if (!m_prefController) {
        m_prefController = std::make_unique<PreferencesController>(m_settings, nc, m_window);
    }
    m_prefController->showWindow(this);
}

void DorvaneAppDelegate::openMainWindow(QObject*) {
    qInfo("Trying to open main window..");
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void DorvaneAppDelegate::openAddress(const QString& address) {
    if (address.isEmpty()) return;
    QDesktopServices::openUrl(QUrl(address));
}

void DorvaneAppDelegate::moreMacApps(QObject*) { openAddress(m_addresses.desktopApps); }
void DorvaneAppDelegate::iosApps(QObject*) { openAddress(m_addresses.phoneApps); }
void DorvaneAppDelegate::iosLumisk(QObject*) { openAddress(m_addresses.phoneAppStore); }

void DorvaneAppDelegate::quit(QObject*) {
    applicationWillTerminate();
    QCoreApplication::quit();
}

}  // namespace dorvane
