#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace dorvane {

// Tells when calendar files or folders change on disk, once per burst of changes.
//
// A sync tool or an editor often replaces a file by writing a new one and renaming it over the
// old: the watch of the old file then ends. So the folder of every watched file is watched too;
// a change there that touched a watched file (replaced, removed, created anew) counts, and the
// file's watch is taken up again. Changes to other files in those folders are ignored.
class CalendarWatcher : public QObject {
    Q_OBJECT
public:
    // A burst of changes is told `quietMs` after its last change, and at the latest
    // `longestWaitMs` after its first, should the changes go on.
    explicit CalendarWatcher(int quietMs = 50, int longestWaitMs = 250, QObject* parent = nullptr);

    // What to watch: calendar files (present or not yet) and calendar folders (any change of
    // their entries counts).
    struct Paths {
        std::vector<std::filesystem::path> files;
        std::vector<std::filesystem::path> folders;
    };
    // Watches exactly `calendars` from now on.
    void watch(const Paths& calendars);

signals:
    // Something watched changed; further changes of the same burst are folded into it.
    void changed();

private:
    // What tells a file's content changed without reading it.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        std::uintmax_t inode = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static Stamp stampOf(const std::filesystem::path& file);

    void fileChanged(const QString& path);
    void folderChanged(const QString& path);
    void rewatch(const QString& file);
    void noteChange();
    void burstOver();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QTimer m_longestWait;
    std::map<QString, Stamp> m_files;
    std::set<QString> m_folders;
    // Folders watched for the files in them, each with its watched files.
    std::map<QString, std::vector<QString>> m_fileFolders;
};

}  // namespace dorvane
