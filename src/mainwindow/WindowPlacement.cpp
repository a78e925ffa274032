#include "mainwindow/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace dorvane {

void showCentredOn(QWidget* window, const QWidget* over) {
    if (!window->isVisible()) {
        if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
        QRect area;
        if (over && over->isVisible()) {
            area = over->frameGeometry();
        } else if (const QScreen* screen =
                       over ? over->screen() : QGuiApplication::primaryScreen()) {
            area = screen->availableGeometry();
        }
        if (area.isValid()) {
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
    }
    window->raise();
    window->activateWindow();
}

}  // namespace dorvane
