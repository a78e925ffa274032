#include "mainwindow/MainWindow.h"

#include <QScreen>
#include <vector>

#include "mainwindow/ReadableIndicatorStyle.h"
#include "ui_MainWindow.h"

namespace dorvane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>()) {
    m_ui->setupUi(this);
    ReadableIndicatorStyle::applyTo(*this);
    m_ui->mainSplitter->setStretchFactor(0, 2);
    m_ui->mainSplitter->setStretchFactor(1, 3);
    m_ui->outputTypeButtonGroup->setId(m_ui->plainTextRadioButton, 0);
    m_ui->outputTypeButtonGroup->setId(m_ui->htmlRadioButton, 1);
    m_ui->outputTypeButtonGroup->setId(m_ui->richTextRadioButton, 2);
    m_ui->outputTypeButtonGroup->setId(m_ui->markdownRadioButton, 3);
    chainFocus();
    fitToScreen();
}

void MainWindow::fitToScreen() {
    const QScreen* shown = screen();
    if (!shown) return;
    // Room for the title bar and frame the window manager adds.
    const QSize room = shown->availableGeometry().size() - QSize(0, 48);
    const QSize fitting = size().boundedTo(room).expandedTo(minimumSizeHint());
    if (fitting != size()) resize(fitting);
}

void MainWindow::arrangeWeekdays(const std::array<int, 7>& sundayFirstIndexes) {
    const std::array<QCheckBox*, 7> boxes = weekdayBoxes();
    for (QCheckBox* box : boxes) m_ui->weekdayLayout->removeWidget(box);
    for (int day : sundayFirstIndexes) m_ui->weekdayLayout->addWidget(boxes[day]);
    chainFocus();
}

void MainWindow::chainFocus() {
    std::vector<QWidget*> chain{m_ui->startDateEdit, m_ui->endDateEdit};
    for (int i = 0; i < m_ui->weekdayLayout->count(); ++i) {
        if (QWidget* box = m_ui->weekdayLayout->itemAt(i)->widget()) chain.push_back(box);
    }
    chain.insert(chain.end(),
                 {m_ui->tabWidget, m_ui->calendarTable, m_ui->refreshButton, m_ui->allButton,
                  m_ui->locationTable, m_ui->searchLineEdit, m_ui->outputTextEdit,
                  m_ui->plainTextRadioButton, m_ui->htmlRadioButton, m_ui->richTextRadioButton,
                  m_ui->markdownRadioButton, m_ui->goButton});
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

MainWindow::~MainWindow() = default;

QTableView* MainWindow::calendarTable() const { return m_ui->calendarTable; }
QTableView* MainWindow::locationTable() const { return m_ui->locationTable; }
QPlainTextEdit* MainWindow::outputView() const { return m_ui->outputTextEdit; }
QLineEdit* MainWindow::searchField() const { return m_ui->searchLineEdit; }
QPushButton* MainWindow::allButton() const { return m_ui->allButton; }
QPushButton* MainWindow::refreshButton() const { return m_ui->refreshButton; }
QLabel* MainWindow::sourceProblemsLabel() const { return m_ui->sourceProblemsLabel; }
QLabel* MainWindow::noCalendarsLabel() const { return m_ui->noCalendarsLabel; }
QTabWidget* MainWindow::tabWidget() const { return m_ui->tabWidget; }
QAction* MainWindow::addCalendarFileAction() const { return m_ui->addCalendarFileAction; }
QAction* MainWindow::addCalendarFolderAction() const { return m_ui->addCalendarFolderAction; }
QAction* MainWindow::removeCalendarSourceAction() const { return m_ui->removeCalendarSourceAction; }
QAction* MainWindow::refreshCalendarsAction() const { return m_ui->refreshCalendarsAction; }

QDateTimeEdit* MainWindow::startDateEdit() const { return m_ui->startDateEdit; }
QDateTimeEdit* MainWindow::endDateEdit() const { return m_ui->endDateEdit; }
QLabel* MainWindow::intervalLabel() const { return m_ui->intervalLabel; }
std::array<QCheckBox*, 7> MainWindow::weekdayBoxes() const {
    return {m_ui->sundayCheckBox,    m_ui->mondayCheckBox,   m_ui->tuesdayCheckBox,
            m_ui->wednesdayCheckBox, m_ui->thursdayCheckBox, m_ui->fridayCheckBox,
            m_ui->saturdayCheckBox};
}
QLayout* MainWindow::weekdayLayout() const { return m_ui->weekdayLayout; }
QButtonGroup* MainWindow::outputTypeGroup() const { return m_ui->outputTypeButtonGroup; }
QPushButton* MainWindow::goButton() const { return m_ui->goButton; }
QLabel* MainWindow::goStatusLabel() const { return m_ui->goStatusLabel; }

QAction* MainWindow::goAction() const { return m_ui->goAction; }
QAction* MainWindow::quitAction() const { return m_ui->quitAction; }
QAction* MainWindow::preferencesAction() const { return m_ui->preferencesAction; }
QAction* MainWindow::mainWindowAction() const { return m_ui->mainWindowAction; }
QAction* MainWindow::desktopAppsAction() const { return m_ui->desktopAppsAction; }
QAction* MainWindow::phoneAppsAction() const { return m_ui->phoneAppsAction; }
QAction* MainWindow::phoneAppStoreAction() const { return m_ui->phoneAppStoreAction; }
QMenu* MainWindow::fileMenu() const { return m_ui->fileMenu; }
QMenu* MainWindow::helpMenu() const { return m_ui->helpMenu; }

}  // namespace dorvane
