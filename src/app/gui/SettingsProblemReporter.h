#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace dorvane {

// Shows the problems the settings store meets (a file moved aside, a failed write) to the
// user: each as a warning attached to the main window, once that window is there, and as a
// line on stderr.
class SettingsProblemReporter {
public:
    // Reports `message` now, or keeps it until a window is attached.
    void report(const std::string& message);
    // Shows the kept messages on `window` and every later one at once.
    void attach(QWidget* window);

private:
    void show(const QString& message);

    QPointer<QWidget> m_window;
    std::vector<QString> m_pending;
};

}  // namespace dorvane
