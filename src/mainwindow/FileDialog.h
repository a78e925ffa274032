#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace dorvane {

// The file dialogs of the window, in one place so that a test can answer them: an answer set
// beforehand is given to the next question of its kind, once, instead of showing a dialog.
class FileDialog {
public:
    static FileDialog& instance();

    // Files to open; empty when the person cancels.
    QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                 const QString& filter = {});
    // A folder; empty when the person cancels.
    QString getExistingDirectory(QWidget* parent, const QString& caption);

    // The answer of the next getOpenFileNames (an empty list answers as a cancel).
    void setNextFileNames(const QStringList& files) { m_nextFiles = files; }
    void setNextFileName(const QString& file) { m_nextFiles = QStringList{file}; }
    // The answer of the next getExistingDirectory (an empty text answers as a cancel).
    void setNextDirectory(const QString& folder) { m_nextFolder = folder; }

private:
    FileDialog() = default;
    std::optional<QStringList> m_nextFiles;
    std::optional<QString> m_nextFolder;
};

}  // namespace dorvane
