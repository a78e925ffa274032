#include "mainwindow/BusyWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QStatusBar>
#include <exception>
#include <thread>

namespace dorvane {

void runWhileBusy(QStatusBar* bar, const QString& message, const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (bar) bar->showMessage(message);
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: it reaches the loop even when the work ends before the loop starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (bar) bar->clearMessage();
    QApplication::restoreOverrideCursor();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace dorvane
