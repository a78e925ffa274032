#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QLayout;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace Ui {
class MainWindow;
}

namespace dorvane {

// The main window as its interface file lays it out: date controls, weekdays, the calendar and
// location tables, the output view, the output-type group, the Go button, the status lines and
// the menus. The window owns its controls and hands each controller the ones it works with;
// nothing outside reaches the generated interface class.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Puts the weekday boxes in the order `sundayFirstIndexes` gives (0 for Sunday ... 6 for
    // Saturday), on screen and in the focus chain.
    void arrangeWeekdays(const std::array<int, 7>& sundayFirstIndexes);

    // ---- The calendar side: tables, output view, calendar commands ----
    QTableView* calendarTable() const;
    QTableView* locationTable() const;
    // Shows the list; it lays out only the lines in sight, so a long list costs no more.
    QPlainTextEdit* outputView() const;
    // The text the list is narrowed to (in titles, locations and descriptions), above the list.
    QLineEdit* searchField() const;
    QPushButton* allButton() const;
    QPushButton* refreshButton() const;
    // Problems met while reading the calendar sources (hidden when there are none).
    QLabel* sourceProblemsLabel() const;
    // What to do when there is no calendar at all (hidden otherwise).
    QLabel* noCalendarsLabel() const;
    QTabWidget* tabWidget() const;
    QAction* addCalendarFileAction() const;
    QAction* addCalendarFolderAction() const;
    QAction* removeCalendarSourceAction() const;
    QAction* refreshCalendarsAction() const;

    // ---- The range, the weekdays, the output choice and Go ----
    QDateTimeEdit* startDateEdit() const;
    QDateTimeEdit* endDateEdit() const;
    QLabel* intervalLabel() const;
    // The weekday boxes, Sunday first, and the row that holds them.
    std::array<QCheckBox*, 7> weekdayBoxes() const;
    QLayout* weekdayLayout() const;
    // The output forms by id: 0 plain text, 1 HTML, 2 rich text, 3 Markdown.
    QButtonGroup* outputTypeGroup() const;
    QPushButton* goButton() const;
    QLabel* goStatusLabel() const;

    // ---- Menus (the status bar is QMainWindow's own) ----
    QAction* goAction() const;
    QAction* quitAction() const;
    QAction* preferencesAction() const;
    QAction* mainWindowAction() const;
    QAction* desktopAppsAction() const;
    QAction* phoneAppsAction() const;
    QAction* phoneAppStoreAction() const;
    QMenu* fileMenu() const;
    QMenu* helpMenu() const;

private:
    // A window larger than the screen it opens on is made as small as the screen allows (not
    // below its least size), so that every control can be reached on a small or scaled screen.
    void fitToScreen();
    // Tab walks the window from the dates through the weekdays, the tables and the output
    // choice to Go.
    void chainFocus();

    std::unique_ptr<Ui::MainWindow> m_ui;
};

}  // namespace dorvane
