// Editing the calendar sources: adding calendar files and folders, removing one, ticking those
// the window was opened with, and the help shown when no calendar is found.
#include <QInputDialog>
#include <QLabel>
#include <algorithm>

#include "calendar/CalendarSources.h"
#include "mainwindow/DRVTableViewController.h"
#include "mainwindow/FileDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// The list is not editable (the false argument), so the answer is one of the strings offered,
// unchanged. removeCalendarSource relies on that, since it looks for the exact text. Cancelling
// gives nullopt.
std::optional<QString> askWhichSource(const QStringList& sources, QWidget* parent) {
    bool chosen = false;
    const QString source = QInputDialog::getItem(
        parent, DRVTableViewController::tr("Remove Calendar Source"),
        DRVTableViewController::tr("Calendar file or folder to stop reading:"), sources, 0, false,
        &chosen);
    if (!chosen || source.isEmpty()) return std::nullopt;
    return source;
}

}  // namespace

void DRVTableViewController::showNoCalendarsHelp() {
    QLabel* label = m_window.noCalendarsLabel();
    if (!m_calendarArray.empty()) {
        label->hide();
        return;
    }
    QStringList searched;
    const std::vector<CalendarSource> sources =
        CalendarSources::resolve(m_settings, m_explicitSources);
    // The window counts as having its own sources when it was opened with some or when the setting
    // holds some. With neither, the help names the standard folders instead of the resolved list.
    const bool ownSources =
        !m_explicitSources.empty() || !m_settings.stringArrayForKey(keys::CalendarSources).empty();
    if (ownSources) {
        for (const CalendarSource& source : sources) {
            searched << QString::fromStdString(source.path.string());
        }
    } else {
        for (const fs::path& folder : CalendarSources::standardFolders()) {
            searched << QString::fromStdString(folder.string());
        }
    }
    label->setText(tr("No calendar found. Add a calendar file (.ics) or a folder of them with "
                      "File ▸ Add Calendar File… or File ▸ Add Calendar Folder…, or a CalDAV "
                      "account or a published calendar with File ▸ Add Account…") +
                   u'\n' + tr("Searched:") + u'\n' + searched.join(u'\n'));
    label->show();
}

// Ticks nothing itself: it adds to m_opened the paths that openedByName later compares with each
// calendar's identifier. Earlier entries stay.
void DRVTableViewController::tickWhenListed(const std::vector<fs::path>& opened) {
    for (const fs::path& path : opened) {
        std::error_code ec;
        // Symbolic links are resolved as far as the path exists, and a missing tail is accepted.
        // If that fails, the absolute path is tidied as text only, so each path still leaves one
        // entry.
        const fs::path canonical = fs::weakly_canonical(fs::absolute(path), ec);
        m_opened.push_back(ec ? fs::absolute(path).lexically_normal() : canonical);
    }
}

// Compares path text only and never touches the disk. With /cal opened, /cal/work.ics becomes
// work.ics and matches; with /cal/home.ics opened, it becomes ../work.ics and does not. The opened
// file itself gives a single dot, which matches too.
bool DRVTableViewController::openedByName(const DRVCalendar& calendar) const {
    const fs::path path(calendar.calID());
    if (!path.is_absolute()) return false;  // a calendar of another store
    return std::any_of(m_opened.begin(), m_opened.end(), [&path](const fs::path& opened) {
        // The file itself, or a calendar in the folder.
        const fs::path inside = path.lexically_relative(opened);
        return !inside.empty() && *inside.begin() != "..";
    });
}

// Sources are kept as absolute, normalised text, so /cal/a/../b.ics and /cal/b.ics are one entry
// and a repeat is not added twice.
void DRVTableViewController::addCalendarSources(const std::vector<fs::path>& paths) {
    TextList stored = m_settings.stringArrayForKey(keys::CalendarSources);
    for (const fs::path& path : paths) {
        const fs::path absolute = fs::absolute(path).lexically_normal();
        if (std::find(stored.begin(), stored.end(), absolute.string()) == stored.end()) {
            stored.push_back(absolute.string());
        }
        // An empty m_explicitSources means the window was opened without sources of its own, so it
        // is left empty. Adding to it here would turn such a window into one with explicit
        // sources.
        if (!m_explicitSources.empty() &&
            std::find(m_explicitSources.begin(), m_explicitSources.end(), absolute) ==
                m_explicitSources.end()) {
            m_explicitSources.push_back(absolute);
        }
    }
    m_settings.setObject(stored, keys::CalendarSources);
    refreshCalendars(this);
}

// The path must be spelled as addCalendarSources stored it, because it is neither made absolute
// nor normalised here. A path found in neither list changes nothing in them, though the setting is
// still written and the calendars refreshed. The calendar file itself is not touched.
void DRVTableViewController::removeCalendarSource(const fs::path& path) {
    TextList stored = m_settings.stringArrayForKey(keys::CalendarSources);
    std::erase(stored, path.string());
    std::erase(m_explicitSources, path);
    m_settings.setObject(stored, keys::CalendarSources);
    refreshCalendars(this);
}

// An empty chooser brings back the dialog, so after this call m_sourceChooser can be called
// without a check.
void DRVTableViewController::setSourceChooser(SourceChooser chooser) {
    m_sourceChooser = chooser ? std::move(chooser) : SourceChooser(askWhichSource);
}

void DRVTableViewController::addCalendarFile(QObject*) {
    const QStringList files = FileDialog::instance().getOpenFileNames(
        &m_window, tr("Add Calendar File"), tr("Calendar files (*.ics);;All files (*)"));
    std::vector<fs::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdString());
    // A cancelled dialog gives no files, and then neither the setting nor the calendars are
    // touched.
    if (!paths.empty()) addCalendarSources(paths);
}

void DRVTableViewController::addCalendarFolder(QObject*) {
    const QString folder =
        FileDialog::instance().getExistingDirectory(&m_window, tr("Add Calendar Folder"));
    if (!folder.isEmpty()) addCalendarSources({fs::path(folder.toStdString())});
}

// Offers only the sources in the setting. One that is held just in m_explicitSources does not
// appear, and with an empty setting no question is asked.
void DRVTableViewController::chooseCalendarSourceToRemove(QObject*) {
    QStringList sources;
    for (const std::string& source : m_settings.stringArrayForKey(keys::CalendarSources)) {
        sources << QString::fromStdString(source);
    }
    if (sources.isEmpty()) return;
    if (const std::optional<QString> chosen = m_sourceChooser(sources, &m_window)) {
        removeCalendarSource(fs::path(chosen->toStdString()));
    }
}

}  // namespace dorvane
