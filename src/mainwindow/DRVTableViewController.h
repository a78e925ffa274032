#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "calendar/DRVCalendar.h"
#include "calendar/DRVFinalEvent.h"
#include "calendar/DRVLocation.h"
#include "platform/StyledText.h"

class QLabel;
class QTableView;
class QWidget;

namespace dorvane {

class DRVAttributedDetails;
class DRVCalendarStoreAccess;
class DRVEventProcessor;
class CombinedCalendarStore;
class MainWindow;
class NotificationCenter;
class OutputFormatter;
class RecordTableModel;
class SettingsStore;

// The controller behind the calendar table, the location table and the output view: it lists
// the calendars, processes the events of the ticked ones, shows the dated list of the ticked
// locations and puts that same list on the clipboard.
class DRVTableViewController : public QObject {
    Q_OBJECT
public:
    // Asks which of `sources` to remove; none when the person cancels.
    using SourceChooser =
        std::function<std::optional<QString>(const QStringList& sources, QWidget* parent)>;

    // Opens the calendar store and lists every calendar, unticked. `explicitSources`, when not
    // empty, are read in place of the configured sources. Without `desktopStoreAllowed` the
    // desktop's calendar store stays out whatever the settings say.
    DRVTableViewController(SettingsStore& settings, NotificationCenter& nc, MainWindow& window,
                           std::vector<std::filesystem::path> explicitSources = {},
                           bool desktopStoreAllowed = true, QObject* parent = nullptr);
    ~DRVTableViewController() override;

    // Stores the choice the table shows (none ticked), shows the start-up message and observes
    // ProcessEvents, UpdateAttributes and OutputToPasteboard.
    void awakeFromNib();

    // Fetches and processes the events of the chosen calendars, then shows every record.
    void processEvents();
    // Shows the dated list of `events` in the output view.
    void processEventOutputFrom(const DRVFinalEventList& events);
    // Replaces the output view's content with `text`.
    void outputText(const StyledText& text);
    // Shows "Select Some Calendars To Get Started" in the date font and colour (red when none).
    void launchMessage();
    // Rebuilds every display line with the current settings and shows the list again.
    void updateAttributedDetails();
    // Puts the records shown (those of the ticked locations) on the clipboard in the form
    // OutputType names. When there is nothing to copy the clipboard stays as it was and the
    // answer says why.
    std::optional<QString> sendToPasteboard();
    // Has `table` fetch its rows and cells again.
    void reloadTable(QTableView* table);

    // A click on the tick box of `row` in the calendar table: stores the ticked calendars,
    // tells the delegate and processes (or shows the start-up message when none is left).
    void calendarTableSelected(int row);
    // A click on the tick box of `row` in the location table: narrows the view.
    void locationTableClicked(int row);
    // A click on a tick box of either table.
    void boxClicked(QTableView* table, int row);
    // Opens the stores again and reads the calendars anew. Those still there keep their ticks;
    // the stored choice, the list and Go follow what stays ticked. Asked for while the stores
    // are busy, it runs once they are done.
    void refreshCalendars(QObject* sender = nullptr);
    // Sorts the rows of `table` by the column of that identifier.
    void sortDescriptorsDidChange(QTableView* table, const QString& column, Qt::SortOrder order);
    int numberOfRowsInTableView(QTableView* table) const;
    // The value of one cell: "box" 0 or 1, "calendar" the title, "eventLocation" the location,
    // "eventCount" the count; nothing for another identifier or a row out of range.
    QVariant objectValueForTableColumn(QTableView* table, const QString& column, int row) const;

    // Adds calendar files or folders to CalendarSources (and to this run's sources when the run
    // names its own) and lists the calendars anew.
    void addCalendarSources(const std::vector<std::filesystem::path>& paths);
    // Takes a source out of CalendarSources (and out of this run's sources) and lists the
    // calendars anew.
    void removeCalendarSource(const std::filesystem::path& path);
    // Replaces the question of "Remove Calendar Source…" (tests answer it themselves).
    void setSourceChooser(SourceChooser chooser);

    const std::vector<DRVCalendar>& calendarArray() const { return m_calendarArray; }
    const DRVLocationList& eventLocationArray() const { return m_eventLocationArray; }
    const DRVFinalEventList& finalEventArray() const { return m_finalEventArray; }
    const std::vector<DRVCalendar>& checkedCalendars() const { return m_checkedCalendars; }
    const DRVLocationList& filteredLocations() const { return m_filteredLocations; }
    std::uint8_t allButtonState() const { return m_allButtonState; }
    // The records of the latest processing whose location is ticked, in record order: what the
    // output view shows after a processing, a location click or a rebuild, and what Go copies.
    DRVFinalEventList recordsOfTickedLocations() const;

public slots:
    void allButtonClicked(QObject* sender = nullptr);
    void addCalendarFile(QObject* sender = nullptr);
    void addCalendarFolder(QObject* sender = nullptr);
    void chooseCalendarSourceToRemove(QObject* sender = nullptr);

protected:
    // Space (or Select) on a table ticks or unticks the current row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool desktopStoreWanted() const;
    // Runs `work` with the stores off the window's thread (runWhileBusy); a refresh or a list
    // asked for meanwhile runs once it is done.
    void runStoreWork(const QString& message, const std::function<void()>& work);
    void readCalendars();
    void showSourceProblems();
    void showNoCalendarsHelp();
    void applyLocationFilter();
    void storeCheckedCalendars();
    void showCheckedCalendars();

    SettingsStore& m_settings;
    NotificationCenter& nc;
    MainWindow& m_window;
    std::vector<std::filesystem::path> m_explicitSources;
    bool m_desktopStoreAllowed = true;
    SourceChooser m_sourceChooser;

    std::unique_ptr<CombinedCalendarStore> evs;
    bool m_usesDesktopStore = false;
    bool m_storeBusy = false;
    bool m_refreshWaiting = false;
    bool m_processWaiting = false;
    std::unique_ptr<DRVCalendarStoreAccess> calStoreAccess;
    std::unique_ptr<DRVEventProcessor> evProcessor;
    std::unique_ptr<OutputFormatter> outForm;
    std::unique_ptr<DRVAttributedDetails> attDetails;

    std::uint8_t m_allButtonState = 1;
    DRVLocationList m_filteredLocations;
    std::vector<DRVCalendar> m_checkedCalendars;
    std::vector<DRVCalendar> m_calendarArray;
    DRVLocationList m_eventLocationArray;
    DRVFinalEventList m_finalEventArray;
    // Set when the last list stopped at its most entries: the moment it is incomplete from.
    std::optional<TimePoint> m_listIncompleteFrom;
    QPointer<QTableView> m_calendarTableView;
    QPointer<QTableView> m_locationTableView;
    QLabel* m_storeNoticeLabel = nullptr;
    RecordTableModel* m_calendarModel = nullptr;
    RecordTableModel* m_locationModel = nullptr;
};

}  // namespace dorvane
