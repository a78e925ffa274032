/*
 * Writes each message to stderr at once and shows it in a warning box if a window is attached.
 * Messages that come earlier wait in a list, which attach() shows in order of arrival and then
 * empties.
 */
#include "app/gui/SettingsProblemReporter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <iostream>

namespace dorvane {

void SettingsProblemReporter::report(const std::string& message) {
    std::cerr << "dorvane: " << message << '\n';
    // The QPointer turns null when the window is destroyed, so later messages are kept again
    // instead of getting a dead parent.
    if (!m_window) {
        m_pending.push_back(QString::fromStdString(message));
        return;
    }
    show(QString::fromStdString(message));
}

void SettingsProblemReporter::attach(QWidget* window) {
    m_window = window;
    for (const QString& message : m_pending) show(message);
    m_pending.clear();
}

void SettingsProblemReporter::show(const QString& message) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Dorvane"),
                        QCoreApplication::translate("SettingsProblemReporter",
                                                    "There is a problem with the settings file."),
                        QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("settingsProblemMessageBox"));
    box->setInformativeText(message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for an answer, so the box must delete itself on closing.
    box->open();
}

}  // namespace dorvane
