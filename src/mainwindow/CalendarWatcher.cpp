#include "mainwindow/CalendarWatcher.h"

#include <sys/stat.h>

#include <system_error>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

CalendarWatcher::CalendarWatcher(int quietMs, int longestWaitMs, QObject* parent)
    : QObject(parent) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    m_longestWait.setSingleShot(true);
    m_longestWait.setInterval(longestWaitMs);
    connect(&m_quiet, &QTimer::timeout, this, &CalendarWatcher::burstOver);
    connect(&m_longestWait, &QTimer::timeout, this, &CalendarWatcher::burstOver);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CalendarWatcher::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &CalendarWatcher::folderChanged);
}

CalendarWatcher::Stamp CalendarWatcher::stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    std::error_code ec;
    return {true, static_cast<std::uintmax_t>(info.st_size), fs::last_write_time(file, ec),
            static_cast<std::uintmax_t>(info.st_ino)};
}

void CalendarWatcher::watch(const Paths& calendars) {
    if (const QStringList watched = m_watcher.files() + m_watcher.directories();
        !watched.isEmpty()) {
        m_watcher.removePaths(watched);
    }
    m_files.clear();
    m_folders.clear();
    m_fileFolders.clear();
    QStringList paths;
    for (const fs::path& file : calendars.files) {
        const QString text = pathText(file);
        if (m_files.contains(text)) continue;
        m_files[text] = stampOf(file);
        if (m_files[text].exists) paths << text;
        const QString folder = pathText(file.parent_path());
        if (!m_fileFolders.contains(folder)) paths << folder;
        m_fileFolders[folder].push_back(text);
    }
    for (const fs::path& folder : calendars.folders) {
        const QString text = pathText(folder);
        m_folders.insert(text);
        if (!m_fileFolders.contains(text)) paths << text;
    }
    paths.removeDuplicates();
    // Paths that do not exist (yet) are refused; their folder's watch covers files.
    if (!paths.isEmpty()) m_watcher.addPaths(paths);
}

void CalendarWatcher::fileChanged(const QString& path) {
    rewatch(path);
    noteChange();
}

void CalendarWatcher::folderChanged(const QString& path) {
    bool counts = m_folders.contains(path);
    if (const auto it = m_fileFolders.find(path); it != m_fileFolders.end()) {
        for (const QString& file : it->second) {
            if (stampOf(file.toStdString()) != m_files[file]) {
                counts = true;
                rewatch(file);
            }
        }
    }
    if (counts) noteChange();
}

void CalendarWatcher::rewatch(const QString& file) {
    // A file replaced by a rename (or removed and written anew) lost its watch.
    if (!m_watcher.files().contains(file) && fs::exists(file.toStdString())) {
        m_watcher.addPath(file);
    }
}

void CalendarWatcher::noteChange() {
    // Each change of a burst starts the quiet wait again; the first one the longest wait.
    if (!m_longestWait.isActive()) m_longestWait.start();
    m_quiet.start();
}

void CalendarWatcher::burstOver() {
    m_quiet.stop();
    m_longestWait.stop();
    // The stamps are taken as things are now, so the next change compares with them.
    for (auto& [file, stamp] : m_files) stamp = stampOf(file.toStdString());
    emit changed();
}

}  // namespace dorvane
