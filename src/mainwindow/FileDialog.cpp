#include "mainwindow/FileDialog.h"

#include <QFileDialog>
#include <utility>

namespace dorvane {

FileDialog& FileDialog::instance() {
    static FileDialog dialog;
    return dialog;
}

QStringList FileDialog::getOpenFileNames(QWidget* parent, const QString& caption,
                                         const QString& filter) {
    if (m_nextFiles) return *std::exchange(m_nextFiles, std::nullopt);
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

QString FileDialog::getExistingDirectory(QWidget* parent, const QString& caption) {
    if (m_nextFolder) return *std::exchange(m_nextFolder, std::nullopt);
    return QFileDialog::getExistingDirectory(parent, caption);
}

}  // namespace dorvane
