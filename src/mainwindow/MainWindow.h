#pragma once

#include <QMainWindow>
#include <memory>

namespace Ui {
class MainWindow;
}

namespace dorvane {

// The main window as its interface file lays it out: date controls, weekdays, the calendar and
// location tables, the output view, the output-type group, the Go button, the status lines and
// the menus. The controllers reach its controls through ui().
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow& ui() { return *m_ui; }

private:
    std::unique_ptr<Ui::MainWindow> m_ui;
};

}  // namespace dorvane
