#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/DRVTableViewController.h"
#include "platform/TimePoint.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QMainWindow;
class QMessageBox;
class QPushButton;
class QTabWidget;

namespace dorvane {

class GentleReviewerController;
class MainWindow;
class PreferencesController;
class NotificationCenter;
class SettingsStore;

// The application's delegate and the controller of the main window's own controls: the date
// range, the weekday check boxes, the output-type group, the status lines, the Go action with
// its alert, the menu commands, and the start and quit sequences.
class DorvaneAppDelegate : public QObject {
    Q_OBJECT
public:
    // The addresses of the three web commands; an empty address hides its command.
    struct WebAddresses {
        QString desktopApps;
        QString phoneApps;
        QString phoneAppStore;
        // The addresses this build was configured with.
        static WebAddresses configured();
    };

    // Puts the list shown on the clipboard and calls its argument once it is there (or the copy
    // was cancelled); when there is nothing to copy, leaves the clipboard as it was and answers
    // why.
    using ListCopier =
        std::function<std::optional<QString>(DRVTableViewController::CopyFinished finished)>;

    DorvaneAppDelegate(SettingsStore& settings, NotificationCenter& nc, MainWindow& window,
                       WebAddresses addresses = WebAddresses::configured(),
                       QObject* parent = nullptr);
    ~DorvaneAppDelegate() override;

    // Registers the settings defaults and the delegate's observers; run once, before any other
    // part reads a setting.
    void awakeFromNib();
    // What Go runs to fill the clipboard; without one, Go posts OutputToPasteboard.
    void setListCopier(ListCopier copier) { m_listCopier = std::move(copier); }
    // The start sequence: weekday tags, date range, output type, status lines, first tab.
    void applicationDidFinishLaunching();
    // Stores 1 under localeSundaySubtractor when the locale numbers Sunday 0; never stores 0.
    void determineLocaleSunday();
    // Shows and stores the start date plus EndDateInterval months as the end date; true when
    // the end date changed.
    bool updateEndDate();
    // Toggles weekday number `n` in the weekday mask; reprocesses when a calendar is chosen.
    void constructweekdayMasterArray(std::int64_t n);
    // Go button and status line from CurrentCalendars, interval line from EndDateInterval.
    void updateDisplays();
    // Shows `text` in the Go status line in style 1 (status) or any other (notice).
    void updateGoDisplay(const QString& text, int withColor);
    // The quit sequence: forgets the calendar choice and, when so set, resets the weekdays, in
    // one write to the settings file. Runs once per run however many times it is asked.
    void applicationWillTerminate();

    QMainWindow* window() const { return m_window; }
    void setWindow(QMainWindow* window) { m_window = window; }
    QDateTimeEdit* startDatePicker() const { return m_startDatePicker; }
    void setStartDatePicker(QDateTimeEdit* picker) { m_startDatePicker = picker; }
    QDateTimeEdit* endDatePicker() const { return m_endDatePicker; }
    void setEndDatePicker(QDateTimeEdit* picker) { m_endDatePicker = picker; }
    QPushButton* goButton() const;
    void setGoButton(QPushButton* button);

    const std::vector<std::string>& weekdayStates() const { return m_weekdayStates; }
    GentleReviewerController* gentle() const { return m_gentle.get(); }
    PreferencesController* prefController() const { return m_prefController.get(); }

    // The weekday number of each day, Sunday first, in the user's locale: 1 is the first day
    // of the locale's week.
    static std::array<int, 7> localWeekdayNumbers();

public slots:
    // The start date changed: the end date follows, and the events are processed again when a
    // calendar is chosen.
    void moveEndDate(QObject* sender);
    // The end date changed: the events are processed again.
    void endDateBeingMoved(QObject* sender);
    // A weekday check box was clicked: its tag, less localeSundaySubtractor, is toggled.
    void weekdayCheckbox(QObject* sender);
    // Puts the list on the clipboard, or alerts when no calendar is chosen, or says in the
    // status line that there is nothing to copy.
    void go(QObject* sender);
    // Shows the preferences window, made on first use and kept to the end of the run.
    void openPreferences(QObject* sender);
    void openMainWindow(QObject* sender);
    void moreMacApps(QObject* sender);
    void iosApps(QObject* sender);
    void iosLumisk(QObject* sender);
    // Runs the quit sequence and ends the event loop.
    void quit(QObject* sender);
    void alertDidEnd(int returnCode);
    // Shows how the copy Go asked for ended.
    void copyFinished(const DRVTableViewController::CopyOutcome& outcome);

private:
    void connectControls();
    void openAddress(const QString& address);
    void processWhenCalendarsChosen();
    void showIntervalLine();

    SettingsStore& m_settings;
    NotificationCenter& nc;
    MainWindow& m_mainWindow;
    WebAddresses m_addresses;
    ListCopier m_listCopier;

    QLabel* intervalDisplay = nullptr;
    QLabel* goDisplay = nullptr;
    QButtonGroup* outputMatrix = nullptr;
    QTabWidget* tabView = nullptr;
    std::vector<std::string> m_weekdayStates;
    std::unique_ptr<GentleReviewerController> m_gentle;
    std::unique_ptr<PreferencesController> m_prefController;
    QMainWindow* m_window = nullptr;
    QDateTimeEdit* m_startDatePicker = nullptr;
    QDateTimeEdit* m_endDatePicker = nullptr;
    QPointer<QPushButton> m_goButton;
    // The weekday check boxes, Sunday first.
    std::array<QCheckBox*, 7> m_weekdayBoxes{};
    bool m_terminated = false;
};

}  // namespace dorvane
