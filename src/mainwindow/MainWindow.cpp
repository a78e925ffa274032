#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

namespace dorvane {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainWindow>()) {
    m_ui->setupUi(this);
    m_ui->mainSplitter->setStretchFactor(0, 2);
    m_ui->mainSplitter->setStretchFactor(1, 3);
}

MainWindow::~MainWindow() = default;

}  // namespace dorvane
