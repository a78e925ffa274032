#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/DRVCalendar.h"
#include "calendar/DRVFinalEvent.h"
#include "calendar/DRVLocation.h"
#include "mainwindow/DocumentEdit.h"
#include "mainwindow/ListMemo.h"
#include "platform/StyledText.h"

class QFont;
class QLabel;
class QMenu;
class QShortcut;
class QTableView;
class QTextDocument;
class QTimer;
class QWidget;

namespace dorvane {

class BusyPanel;
class CalendarWatcher;
class CombinedCalendarStore;
class MainWindow;
class NotificationCenter;
class RecordTableModel;
class SettingsStore;
class StoreWorker;

// The controller behind the calendar table, the location table and the output view: it lists
// the calendars, processes the events of the ticked ones, shows the dated list of the ticked
// locations and puts that same list on the clipboard.
//
// The stores are read, the list is made and so is the document the output view shows, on a
// worker thread (StoreWorker), so the window keeps answering; so are a narrowing by location, a
// rebuild of the display lines and the copy Go puts on the clipboard. Each result is applied on the
// GUI thread, and only when no newer request of its kind was made meanwhile. The calendar files and
// folders are watched: when they change on disk the calendars are listed again and the list made
// again, ticks kept.
class DRVTableViewController : public QObject {
    Q_OBJECT
public:
    // What the window's account side offers the calendar table: the account a calendar belongs
    // to (empty for none), why its last sync failed and when it last synced (none when it did
    // not fail), and the commands offered on the rows of its calendars.
    struct AccountCare {
        std::function<QString(const QString& calendarIdentifier)> accountOf;
        std::function<std::optional<QString>(const QString& account)> trouble;
        std::function<void(const QString& account)> syncNow;
        std::function<void(const QString& account)> changePassword;
    };

    // Asks which of `sources` to remove; none when the person cancels.
    using SourceChooser =
        std::function<std::optional<QString>(const QStringList& sources, QWidget* parent)>;

    // Opens the calendar store and lists every calendar, unticked, once the worker is done.
    // `explicitSources`, when not empty, are read in place of the configured sources. Without
    // `desktopStoreAllowed` the desktop's calendar store stays out whatever the settings say.
    DRVTableViewController(SettingsStore& settings, NotificationCenter& nc, MainWindow& window,
                           std::vector<std::filesystem::path> explicitSources = {},
                           bool desktopStoreAllowed = true, QObject* parent = nullptr);
    ~DRVTableViewController() override;

    // Stores the choice the table shows (none ticked), shows the start-up message and observes
    // ProcessEvents, UpdateAttributes and OutputToPasteboard.
    void awakeFromNib();

    // Fetches and processes the events of the chosen calendars on the worker, then shows every
    // record. A later call supersedes it: only the newest list is shown.
    void processEvents();
    // Replaces the output view's content with `text` at once (for short texts: a list is made
    // into a document on the worker).
    void outputText(const StyledText& text);
    // Shows "Select Some Calendars To Get Started" in the date font and colour (red when none).
    void launchMessage();
    // Rebuilds every display line with the current settings and shows the list again, both on
    // the worker.
    void updateAttributedDetails();
    // How a copy ended: on the clipboard, cancelled (Esc), or not made and why.
    struct CopyOutcome {
        bool copied = false;
        bool cancelled = false;
        QString whyNot;
        static CopyOutcome onClipboard() { return {true, false, {}}; }
        static CopyOutcome cancelledByEsc() { return {false, true, {}}; }
        static CopyOutcome notMade(QString why) { return {false, false, std::move(why)}; }
    };
    using CopyFinished = std::function<void(const CopyOutcome&)>;
    // Puts the records shown (those of the ticked locations) on the clipboard in the form
    // OutputType names; the copy is made on the worker and put on the clipboard once made, and
    // only then does `finished` hear it. When there is nothing to copy the clipboard stays as
    // it was and the answer says why (`finished` is not called). While a list is being made, the
    // copy is made of that list once it is shown: the busy panel says so, and Esc cancels it.
    std::optional<QString> sendToPasteboard(CopyFinished finished = {});
    // Drops the copy asked for, if it is not on the clipboard yet.
    void cancelCopy();
    // Whether a copy was asked for and is not on the clipboard yet.
    bool isCopying() const { return m_copyAsked; }
    // Has `table` fetch its rows and cells again.
    void reloadTable(QTableView* table);

    // A click on the tick box of `row` in the calendar table: stores the ticked calendars,
    // tells the delegate and processes (or shows the start-up message when none is left).
    void calendarTableSelected(int row);
    // A click on the tick box of `row` in the location table: narrows the view.
    void locationTableClicked(int row);
    // The text of the search field changed: the view (and Go) narrows to the entries whose
    // event holds `text` in its title, location or description, and the location table counts
    // those entries only; an empty text narrows nothing.
    void searchChanged(const QString& text);
    // The count the location table shows for `location`: its entries, or while a search
    // narrows the list, its entries that match.
    std::int64_t shownCount(const DRVLocation& location) const;
    // A click on a tick box of either table.
    void boxClicked(QTableView* table, int row);
    // Opens the stores again and reads the calendars anew. Those still there keep their ticks;
    // the stored choice, the list and Go follow what stays ticked. Asked for while the stores
    // are busy, it runs once they are done.
    void refreshCalendars(QObject* sender = nullptr);
    // Whether store work is queued or running, or its result not yet shown.
    bool isBusy() const;
    // Sorts the rows of `table` by the column of that identifier.
    void sortDescriptorsDidChange(QTableView* table, const QString& column, Qt::SortOrder order);
    int numberOfRowsInTableView(QTableView* table) const;
    // The value of one cell: "box" 0 or 1, "calendar" the title, "eventLocation" the location,
    // "eventCount" the count; nothing for another identifier or a row out of range. For
    // Qt::AccessibleTextRole, the name a screen reader gives a tick box: what it ticks.
    QVariant objectValueForTableColumn(QTableView* table, const QString& column, int row,
                                       int role = Qt::DisplayRole) const;
    // Marks the calendars of failed accounts (an icon, a tooltip) and offers "Sync Now" and
    // "Change Password…" on their rows; asked again whenever the calendars are listed.
    void setAccountCare(AccountCare care);
    // The commands offered on the calendar table's `row`: none but for an account's calendar.
    QMenu* calendarRowMenu(int row);

    // Ticks the calendars of the files and folders `opened` (as given to the program) when
    // they are first listed, and makes their list.
    void tickWhenListed(const std::vector<std::filesystem::path>& opened);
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

public slots:
    void allButtonClicked(QObject* sender = nullptr);
    void addCalendarFile(QObject* sender = nullptr);
    void addCalendarFolder(QObject* sender = nullptr);
    void chooseCalendarSourceToRemove(QObject* sender = nullptr);

protected:
    // Space (or Select) on a table ticks or unticks the current row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What to do once the calendars are listed.
    enum class AfterListing { Nothing, ShowChoice, FollowChange };
    struct CalendarListing;

    bool desktopStoreWanted() const;
    // Gives the calendar and location tables their models, headings and key handling.
    void setUpTables();
    // Shows `message` and the busy sign, and queues `job` on the worker.
    void postStoreWork(const QString& message, std::function<std::function<void()>()> job);
    void showBusy(bool busy);
    // Lists the calendars on the worker: with `reopen` (or no store yet) the stores are opened
    // anew, else the open ones answer (files changed on disk are read again).
    void readCalendars(bool reopen, AfterListing after);
    void calendarsRead(std::uint64_t request, CalendarListing& listing, AfterListing after);
    // A document made on the worker, owned by whoever holds the last copy until shown.
    using DocumentHandover = std::shared_ptr<std::unique_ptr<QTextDocument>>;
    using LocationNames = std::unordered_set<std::string>;
    // Entries per location text.
    using LocationCounts = std::unordered_map<std::string, std::int64_t>;
    // What a document of a list shows: the records of the list numbered `made` (as ListMemo
    // numbers them) at the locations `shown` whose event holds `search`. The view's document is
    // kept with it, and so is the document of a list the start-up message took the place of, so
    // that the same list asked again is shown without being made again.
    struct ShownList {
        std::uint64_t made = 0;
        LocationNames shown;
        std::string search;
        friend bool operator==(const ShownList&, const ShownList&) = default;
    };
    struct MadeList;

    void requestList(bool keepLocationTicks);
    void listMade(std::uint64_t request, MadeList& made, bool keepLocationTicks);
    // Makes the view of the records of the ticked locations on the worker (with their display
    // lines made anew first when `rebuildLines`, or when an earlier rebuild is not shown yet).
    void requestView(bool rebuildLines);
    // The document of `text` for the output view, made on the worker and handed to the GUI
    // thread; `progress` hears how far it is.
    static DocumentHandover makeDocument(const StyledText& text, const QFont& font,
                                         const QueryProgress& progress, std::uint64_t number);
    // Puts `document`, new, in the output view in place of the one shown; `shows` says what
    // list it shows, if any.
    void showDocument(std::unique_ptr<QTextDocument> document,
                      std::optional<ShownList> shows = std::nullopt);
    // Turns the document shown into the one numbered `number`, which shows `shows`; false when
    // `edit` was made for another document.
    bool editShownDocument(const DocumentEdit& edit, std::uint64_t number, ShownList shows);
    // Shows the document kept that shows `shows`; false when none does.
    bool showKeptDocument(const ShownList& shows);
    void putInView(QTextDocument* document, std::optional<ShownList> shows);
    // Keeps the document of the list shown (out of the view once another takes its place).
    void keepShownList();
    // What the documents kept show.
    std::vector<ShownList> keptDocuments() const;
    void copyIfAsked();
    // Makes the copy asked for, or says why there is nothing to copy.
    std::optional<QString> copyNow();
    void finishCopy(const CopyOutcome& outcome);
    // The busy panel's message, with a word on the copy that waits for the list.
    void showBusyMessage();
    LocationNames tickedLocationNames() const;
    LocationNames untickedLocationNames() const;
    void showProgress();
    void watchCalendars();
    void showSourceProblems();
    // Shows `text` in the status bar for a while; `detail`, the store's own words, goes to the
    // error output.
    void showPassingNotice(const QString& text, const std::string& detail);
    void showNoCalendarsHelp();
    void filterLocations();
    // Narrows the view to the ticked locations (on the worker).
    void applyLocationFilter();
    void storeCheckedCalendars();
    void showCheckedCalendars();
    // Asks the account side again which account each calendar listed belongs to, and which
    // of those accounts failed.
    void readAccountTrouble();
    QString accountOf(const DRVCalendar& calendar) const;
    // Whether `calendar` is one of the files or folders the window was opened with (or in one).
    bool openedByName(const DRVCalendar& calendar) const;
    bool accountFailed(const DRVCalendar& calendar) const;
    // What the calendar table says of `calendar` beside its title: its store and origin.
    QString sourceText(const DRVCalendar& calendar) const;
    QString calendarToolTip(const DRVCalendar& calendar) const;

    SettingsStore& m_settings;
    NotificationCenter& nc;
    MainWindow& m_window;
    std::vector<std::filesystem::path> m_explicitSources;
    // The files and folders whose calendars are ticked when next listed.
    std::vector<std::filesystem::path> m_opened;
    bool m_desktopStoreAllowed = true;
    SourceChooser m_sourceChooser;

    // Touched on the worker thread only, by the jobs it runs one after another.
    std::unique_ptr<CombinedCalendarStore> m_store;
    bool m_usesDesktopStore = false;
    ListMemo m_listMemo;
    DocumentEdits m_documentEdits;
    // The newest request of each kind: a job or result of an older one is dropped. The worker
    // reads them to skip work no one waits for.
    std::atomic<std::uint64_t> m_calendarsRequest = 0;
    std::atomic<std::uint64_t> m_listRequest = 0;
    // The newest request for what the output view shows (a list, a narrowing, a rebuild, the
    // start-up message), and the newest that also rebuilds the display lines.
    std::atomic<std::uint64_t> m_viewRequest = 0;
    std::atomic<std::uint64_t> m_rebuildRequest = 0;
    // The newest copy Go asked for.
    std::atomic<std::uint64_t> m_copyRequest = 0;
    // The list request whose records are shown: a view made of older records is dropped.
    std::uint64_t m_listShown = 0;
    bool m_listPending = false;
    // Set from a change of the display settings until records with new lines are in place.
    bool m_rebuildLines = false;
    bool m_copyWhenListed = false;
    // Set from Go until the copy is on the clipboard, cancelled or found empty.
    bool m_copyAsked = false;
    CopyFinished m_copyFinished;
    QString m_busyMessage;
    QShortcut* m_cancelCopyShortcut = nullptr;
    std::vector<SourceProblem> m_problems;
    std::vector<std::string> m_notices;
    AccountCare m_accountCare;
    // The account of each calendar listed that belongs to one, and why the last sync of each
    // such account failed, for those that failed.
    std::unordered_map<std::string, QString> m_calendarAccounts;
    std::map<QString, QString> m_accountTrouble;

    // The text of the search field, and while it is not empty, the entries per location that
    // hold it, as the view last shown counted them.
    std::string m_search;
    std::optional<LocationCounts> m_searchCounts;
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
    QLabel* m_passingNoticeLabel = nullptr;
    QTimer* m_passingNoticeTimer = nullptr;
    // Whether the window said that the desktop store's calendars are missing, since they last
    // were not.
    bool m_desktopStoreMissingTold = false;
    RecordTableModel* m_calendarModel = nullptr;
    RecordTableModel* m_locationModel = nullptr;
    BusyPanel* m_busyPanel = nullptr;
    QTimer* m_progressTimer = nullptr;
    QPointer<QTextDocument> m_shownDocument;
    std::optional<ShownList> m_shownList;
    // The document of a list a message (the start-up message) took the place of.
    QPointer<QTextDocument> m_keptDocument;
    std::optional<ShownList> m_keptList;
    // The number of the list the records shown come from; 0 once their lines are made anew.
    std::uint64_t m_recordsMadeBy = 0;
    CalendarWatcher* m_watcher = nullptr;
    // Declared last, so that it ends (and its running job with it) before the members that job
    // may use.
    std::unique_ptr<StoreWorker> m_worker;
};

}  // namespace dorvane
