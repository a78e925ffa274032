#include "calendar/ics/IcsCalendarStore.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <tuple>

#include "calendar/EventsInStoreOrder.h"
#include "calendar/ProgressMeter.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsIndexCache.h"
#include "calendar/ics/IcsSharedZones.h"
#include "platform/SmallFile.h"

namespace dorvane::ics {
namespace {

namespace fs = std::filesystem;

bool isIcsFile(const fs::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) return false;
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".ics";
}

// The eight bytes of `name` from `from` on (zero past its end) as a number that orders as they do.
std::uint64_t leadingBytes(std::string_view name, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        value = value << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return value;
}

// The calendar files (.ics in any case) of a folder: regular files and links to them, sorted by
// name, with the folder kept open to look at each. Read entry by entry, without a path or a text
// made for each: a folder may hold many thousands. A folder that cannot be read gives those read
// so far.
class FolderListing {
public:
    explicit FolderListing(const fs::path& folder) : m_dir(::opendir(folder.c_str())) {
        if (!m_dir) return;
        std::vector<std::size_t> starts;
        while (const dirent* entry = ::readdir(m_dir)) {
            const std::string_view name = entry->d_name;
            // As path::extension() reads it: a name that is only ".ics" has none.
            if (name.size() <= 4 || name[name.size() - 4] != '.') continue;
            std::string extension(name.substr(name.size() - 3));
            for (char& c : extension)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (extension != "ics") continue;
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat status {};
                regular = ::fstatat(::dirfd(m_dir), entry->d_name, &status, 0) == 0 &&
                          S_ISREG(status.st_mode);
            }
            if (!regular) continue;
            starts.push_back(m_text.size());
            m_text.append(name).push_back('\0');  // so that each name is a C string too
        }
        // Sorted by their first 16 bytes taken as two numbers, and by the rest only where those
        // are alike: far cheaper than comparing every two names whole.
        struct Keyed {
            std::uint64_t high, low;
            std::string_view name;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(starts.size());
        for (const std::size_t start : starts) {
            const std::string_view name(m_text.data() + start, std::strlen(m_text.data() + start));
            keyed.push_back({leadingBytes(name, 0), leadingBytes(name, 8), name});
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            return a.name < b.name;
        });
        m_names.reserve(keyed.size());
        for (const Keyed& k : keyed) m_names.push_back(k.name);
    }
    ~FolderListing() {
        if (m_dir) ::closedir(m_dir);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The names, sorted; each is followed by a NUL.
    const std::vector<std::string_view>& names() const { return m_names; }
    bool holds(std::string_view name) const {
        return std::binary_search(m_names.begin(), m_names.end(), name);
    }
    // The identity of the file `name` of names() as it is now.
    std::optional<FileIdentity> identityOf(std::string_view name, std::string& error) const {
        return identityAt(::dirfd(m_dir), name.data(), error);
    }

private:
    DIR* m_dir;
    std::string m_text;
    std::vector<std::string_view> m_names;
};

// The share of the progress of listing the sources a source has besides its bytes, in bytes.
constexpr double kSourceWeight = 64.0 * 1024;

// The largest `displayname` file read: a calendar's name is a line of text.
constexpr std::size_t kMaxDisplayNameSize = 4096;

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// The absolute path with symbolic links and "." / ".." resolved, so that every way of naming
// a source gives the same identifier.
fs::path canonicalOf(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) result = fs::absolute(path, ec).lexically_normal();
    return result;
}

std::string problemText(const std::error_code& ec) {
    std::string text = ec.message();
    return text;
}

}  // namespace

IcsCalendarStore::IcsCalendarStore(std::vector<CalendarSource> sources,
                                   IcsCalendarFile::Loading loading)
    : m_sources(std::move(sources)), m_loading(loading) {}

IcsCalendarStore::~IcsCalendarStore() = default;

std::vector<StoreCalendar> IcsCalendarStore::calendarsForEntityType() {
    discover();
    std::vector<StoreCalendar> result;
    result.reserve(m_calendars.size());
    for (const Calendar& calendar : m_calendars) result.push_back(calendar.record);
    return result;
}

std::optional<StoreCalendar> IcsCalendarStore::calendarWithIdentifier(
    const std::string& identifier) {
    if (auto calendar = find(identifier)) return calendar->record;
    return std::nullopt;
}

bool IcsCalendarStore::ownsIdentifier(const std::string& identifier) const {
    return fs::path(identifier).is_absolute();
}

std::vector<StoreEvent> IcsCalendarStore::eventsMatchingPredicate(const EventPredicate& predicate) {
    EventsInStoreOrder found;
    m_rangeProblems.clear();
    // Each calendar is an equal share of the work, each of its files an equal share of that:
    // the first half of a file's share for reading it (when it changed), the rest for its
    // occurrences.
    ProgressMeter meter(predicate.progress);
    const auto calendars = static_cast<double>(predicate.calendars.size());
    for (std::size_t index = 0; index < predicate.calendars.size(); ++index) {
        const auto calendar = find(predicate.calendars[index].calendarIdentifier);
        if (!calendar) continue;
        if (calendar->isFolder && m_loading == IcsCalendarFile::Loading::Indexed) {
            expandFolder(*calendar, index, predicate, found, meter,
                         static_cast<double>(index) / calendars,
                         static_cast<double>(index + 1) / calendars);
            continue;
        }
        const std::vector<fs::path> paths = filesOf(*calendar);
        const double share = 1.0 / calendars / static_cast<double>(paths.size());
        double done = static_cast<double>(index) / calendars;
        for (const fs::path& path : paths) {
            auto file = fileAt(path, meter.part(done, done + share / 2));
            if (file) {
                file->expandOccurrences(
                    predicate.start, predicate.end,
                    [&](StoreEvent&& event) { found.add(std::move(event), index); },
                    m_rangeProblems, meter.part(done + share / 2, done + share),
                    !predicate.askedOnce);
            }
            done += share;
        }
    }
    meter.finish();
    return found.take();
}

std::vector<SourceProblem> IcsCalendarStore::problems() const {
    std::vector<SourceProblem> result = m_discoveryProblems;
    auto add = [&](const CachedFile& file) {
        if (file.statProblem) result.push_back(*file.statProblem);
        if (file.file) {
            const auto problems = file.file->problems();
            result.insert(result.end(), problems.begin(), problems.end());
        }
    };
    for (const std::string& path : m_fileOrder) {
        if (const auto folder = m_folderFiles.find(path); folder != m_folderFiles.end()) {
            for (const std::string& member : folder->second) {
                const auto cached = m_files.find(member);
                if (cached != m_files.end() && !cached->second.alone) add(cached->second);
            }
        } else if (const auto cached = m_files.find(path); cached != m_files.end()) {
            add(cached->second);
        }
    }
    result.insert(result.end(), m_rangeProblems.begin(), m_rangeProblems.end());
    return result;
}

void IcsCalendarStore::readAllSources(const QueryProgress& progress) { discover(progress); }

void IcsCalendarStore::discover(const QueryProgress& progress) {
    // A listing ended by its progress is unfinished: the next look for a calendar lists again.
    m_discovered = false;
    m_calendars.clear();
    m_discoveryProblems.clear();
    // Each source a share by the bytes it makes read (a file's size; a folder's files are not
    // read here), so that the progress, heard between sources too, moves every few megabytes of
    // a large file however many small sources there are.
    ProgressMeter meter(progress);
    std::vector<double> weights;
    double total = 0;
    for (const CalendarSource& source : m_sources) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(source.path, ec);
        weights.push_back(static_cast<double>(ec ? 0 : size) + kSourceWeight);
        total += weights.back();
    }
    double done = 0;
    for (std::size_t index = 0; index < m_sources.size(); ++index) {
        meter.reach(done / total);
        addSource(m_sources[index], meter.part(done / total, (done + weights[index]) / total));
        done += weights[index];
    }
    m_discovered = true;
    meter.finish();
}

void IcsCalendarStore::addSource(const CalendarSource& source, const QueryProgress& progress) {
    std::error_code ec;
    const fs::file_status status = fs::status(source.path, ec);
    if (!fs::exists(status)) {
        if (source.required) {
            m_discoveryProblems.push_back({source.path.string(), 0,
                                           ec && ec != std::errc::no_such_file_or_directory
                                               ? "cannot be read: " + problemText(ec)
                                               : "cannot be read: no such file or folder"});
        }
        return;
    }
    if (fs::is_regular_file(status)) {
        addFileCalendar(source.path, source.titledByFolder, progress);
        return;
    }
    if (!fs::is_directory(status)) {
        m_discoveryProblems.push_back({source.path.string(), 0, "not a file or folder"});
        return;
    }

    bool holdsCalendar = false;
    std::vector<fs::path> subfolders;
    fs::directory_iterator it(source.path, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // One calendar file makes the folder a calendar: its other files need no look.
        if (isIcsFile(*it) || it->path().filename() == "displayname") {
            holdsCalendar = true;
            break;
        }
        if (it->is_directory(entryError) && !isHidden(it->path())) subfolders.push_back(it->path());
    }
    if (ec) {
        m_discoveryProblems.push_back(
            {source.path.string(), 0, "cannot be read: " + problemText(ec)});
        return;
    }
    if (holdsCalendar) {
        addFolderCalendar(source.path);
        return;
    }
    if (subfolders.empty() && source.required) {
        m_discoveryProblems.push_back({source.path.string(), 0,
                                       "folder holds no calendar files (.ics) and no folders of "
                                       "them; nothing is read from it"});
        return;
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& folder : subfolders) addFolderCalendar(folder);
}

void IcsCalendarStore::addFileCalendar(const fs::path& file, bool titledByFolder,
                                       const QueryProgress& progress) {
    const fs::path canonical = canonicalOf(file);
    const std::string identifier = canonical.string();
    for (const Calendar& known : m_calendars) {
        if (known.record.calendarIdentifier == identifier) return;
    }
    // A file that is not a calendar at all is left out; its problem says why.
    auto parsed = fileAt(canonical, progress);
    if (!parsed || !parsed->readable()) return;
    std::string title =
        titledByFolder ? canonical.parent_path().filename().string() : canonical.stem().string();
    if (parsed->calendarName()) title = *parsed->calendarName();
    m_calendars.push_back({{title, identifier, "file", identifier}, canonical, false});
}

void IcsCalendarStore::addFolderCalendar(const fs::path& folder) {
    const fs::path canonical = canonicalOf(folder);
    const std::string identifier = canonical.string();
    for (const Calendar& known : m_calendars) {
        if (known.record.calendarIdentifier == identifier) return;
    }
    std::string title;
    // A name is a line of text: anything but a small regular file (a FIFO, a link to a device)
    // is passed over with a message, so it can neither block the listing nor fill memory.
    const fs::path nameFile = canonical / "displayname";
    const SmallFile displayName = readSmallFile(nameFile, kMaxDisplayNameSize);
    if (displayName.outcome == SmallFile::Outcome::Read) {
        title = trimmed(displayName.text);
    } else if (displayName.outcome != SmallFile::Outcome::Missing) {
        m_discoveryProblems.push_back(
            {nameFile.string(), 0, "not used as the calendar's name: " + displayName.problem});
    }
    if (title.empty()) title = canonical.filename().string();
    m_calendars.push_back({{title, identifier, "folder", identifier}, canonical, true});
}

std::vector<fs::path> IcsCalendarStore::filesOf(const Calendar& calendar) {
    if (!calendar.isFolder) return {calendar.path};
    const std::string prefix = (calendar.path / "").string();
    // The files share their folder, so their whole texts sort as their names do.
    std::vector<std::string> names;
    std::vector<fs::path> files;
    {
        const FolderListing listing(calendar.path);
        names.reserve(listing.names().size());
        files.reserve(listing.names().size());
        for (const std::string_view name : listing.names()) {
            names.push_back(prefix + std::string(name));
            files.emplace_back(names.back());
        }
    }
    // Forget the files that left the folder, with their problems.
    bool forgot = false;
    for (auto cached = m_files.begin(); cached != m_files.end();) {
        const std::string& path = cached->first;
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
            path.find('/', prefix.size()) == std::string::npos &&
            !std::binary_search(names.begin(), names.end(), path)) {
            cached = m_files.erase(cached);
            forgot = true;
        } else {
            ++cached;
        }
    }
    if (forgot) {
        std::erase_if(m_fileOrder, [this](const std::string& path) {
            return !m_files.contains(path) && !m_folderFiles.contains(path);
        });
    }
    return files;
}

// One reading of a folder: its index cache, loaded when a file is not known as it is, and
// whether that cache must be written again.
struct IcsCalendarStore::FolderReading {
    std::optional<FileIdentity> identity;  // of the folder
    bool loaded = false;
    std::optional<index_cache::FolderRecord> record;
    std::size_t next = 0;  // the member after the one last found: files are asked in name order
    std::vector<std::shared_ptr<const ics::ReadZone>> zones;  // of record->zoneTexts, once read
    bool stale = false;  // a file was read anew or left the folder
    // Whether each member is known to lie outside the range asked (knownOutside()): not read,
    // and kept as it is when the cache is written again.
    std::vector<bool> outside;

    // The record of the file `name` in the folder's cache, loading that first.
    const index_cache::FolderMember* member(std::string_view name) {
        if (!loaded) {
            loaded = true;
            if (identity) record = index_cache::readFolder(*identity);
            if (!record) {
                stale = true;
                return nullptr;
            }
            zones.resize(record->zoneTexts.size());
            outside.resize(record->members.size());
        }
        if (!record) return nullptr;
        // The members are kept in name order, as the files are asked: the next one is nearly
        // always the one, else a binary search finds it.
        const std::vector<index_cache::FolderMember>& members = record->members;
        std::size_t found = next;
        if (found >= members.size() || members[found].name != name) {
            const auto at = std::lower_bound(
                members.begin(), members.end(), name,
                [](const index_cache::FolderMember& m, std::string_view n) { return m.name < n; });
            if (at == members.end() || at->name != name) return nullptr;
            found = static_cast<std::size_t>(at - members.begin());
        }
        next = found + 1;
        return &members[found];
    }

    // The zones of `member`, each read once for the whole folder.
    std::vector<std::shared_ptr<const ics::ReadZone>> zonesOf(
        const index_cache::FolderMember& member) {
        std::vector<std::shared_ptr<const ics::ReadZone>> result;
        result.reserve(member.zoneCount);
        for (std::uint32_t z = 0; z < member.zoneCount; ++z) {
            const std::uint32_t zone = record->zoneNumbers[member.firstZone + z];
            if (!zones[zone]) zones[zone] = ics::sharedZone(record->zoneTexts[zone]);
            result.push_back(zones[zone]);
        }
        return result;
    }
};

std::shared_ptr<const IcsCalendarFile> IcsCalendarStore::fileAt(const fs::path& path,
                                                                const QueryProgress& progress) {
    CachedFile& entry = m_files[path.string()];
    if (!entry.alone) {
        entry.alone = true;
        m_fileOrder.push_back(path.string());
    }
    std::string error;
    const std::optional<FileIdentity> identity = identityAt(path, error);
    if (!identity) {
        entry.file.reset();
        entry.statProblem = SourceProblem{path.string(), 0, error};
        return nullptr;
    }
    if (entry.file && entry.identity == *identity) return entry.file;
    entry.statProblem.reset();
    // A reading ended by its progress leaves no file: none is kept for an identity not read.
    entry.file.reset();
    entry.identity = *identity;
    entry.file = IcsCalendarFile::read(path, m_loading, progress);
    return entry.file;
}

std::shared_ptr<const IcsCalendarFile> IcsCalendarStore::folderFile(const std::string& path,
                                                                    std::string_view name,
                                                                    const FileIdentity& identity,
                                                                    FolderReading& folder,
                                                                    const QueryProgress& progress) {
    if (identity.size >= index_cache::kMinCachedSize)
        return IcsCalendarFile::read(path, m_loading, progress);
    if (const index_cache::FolderMember* member = folder.member(name)) {
        if (member->identity == identity) {
            if (auto known =
                    IcsCalendarFile::fromFolderRecord(path, *member, folder.zonesOf(*member)))
                return known;
        }
    }
    auto file = IcsCalendarFile::readFolderFile(path, progress);
    index_cache::FolderMember unused;
    std::vector<const ics::ReadZone*> zones;
    if (file->folderRecord(unused, zones)) folder.stale = true;
    return file;
}

bool IcsCalendarStore::knownOutside(std::string_view name, const FileIdentity& identity,
                                    FolderReading& folder, std::int64_t start, std::int64_t end) {
    if (identity.size >= index_cache::kMinCachedSize) return false;
    const index_cache::FolderMember* member = folder.member(name);
    // Events placed only by reading them, and problems to tell, need the file read.
    if (!member || member->identity != identity || member->textSize > identity.size ||
        member->readAlways || member->reach.touches(start, end))
        return false;
    folder.outside[static_cast<std::size_t>(member - folder.record->members.data())] = true;
    return true;
}

void IcsCalendarStore::expandFolder(const Calendar& calendar, std::size_t index,
                                    const EventPredicate& predicate, EventsInStoreOrder& found,
                                    ProgressMeter& meter, double from, double to) {
    FolderReading folder;
    std::string error;
    folder.identity = identityAt(calendar.path, error);
    const FolderListing listing(calendar.path);
    const std::string prefix = (calendar.path / "").string();
    auto [known, firstRead] = m_folderFiles.try_emplace(calendar.path.string());
    if (firstRead) m_fileOrder.push_back(known->first);
    // Forget the files that left the folder, with their problems.
    for (const std::string& path : known->second) {
        if (listing.holds(std::string_view(path).substr(prefix.size()))) continue;
        if (const auto cached = m_files.find(path);
            cached != m_files.end() && !cached->second.alone)
            m_files.erase(cached);
        folder.stale = true;
    }
    // Only a store that read the folder before (perhaps not to the end) has files to look up.
    const bool readBefore = !firstRead;
    std::vector<std::string> read;  // the files that have an entry now, in name order
    using std::chrono::floor;
    using std::chrono::seconds;
    const std::int64_t start = floor<seconds>(predicate.start).time_since_epoch().count();
    const std::int64_t end = floor<seconds>(predicate.end).time_since_epoch().count() + 1;
    // Each file an equal share: the first half for reading it (when it changed), the rest for
    // its occurrences.
    const double share =
        (to - from) / static_cast<double>(std::max<std::size_t>(listing.names().size(), 1));
    double done = from - share;
    std::string path = prefix;
    for (const std::string_view name : listing.names()) {
        done += share;
        path.resize(prefix.size());
        path.append(name);
        CachedFile* entry = nullptr;
        if (readBefore) {
            if (const auto cached = m_files.find(path); cached != m_files.end())
                entry = &cached->second;
        }
        const std::optional<FileIdentity> identity = listing.identityOf(name, error);
        std::shared_ptr<const IcsCalendarFile> file;
        if (entry && entry->file && identity && entry->identity == *identity) {
            file = entry->file;
        } else if (identity && !(entry && entry->file) &&
                   knownOutside(name, *identity, folder, start, end)) {
            continue;
        } else {
            if (!entry) entry = &m_files[path];
            if (identity) {
                entry->statProblem.reset();
                entry->file.reset();  // as in fileAt(): none kept for an identity not read
                entry->identity = *identity;
                entry->file =
                    folderFile(path, name, *identity, folder, meter.part(done, done + share / 2));
            } else {
                entry->file.reset();
                entry->statProblem = SourceProblem{path, 0, error};
            }
            file = entry->file;
        }
        read.push_back(path);
        if (file) {
            file->expandOccurrences(
                predicate.start, predicate.end,
                [&](StoreEvent&& event) { found.add(std::move(event), index); }, m_rangeProblems,
                meter.part(done + share / 2, done + share), !predicate.askedOnce);
        }
    }
    known->second = std::move(read);
    // A cache that knows files no longer there is written again without them. Both lists are
    // in name order.
    if (folder.record && !folder.stale) {
        auto listed = listing.names().begin();
        for (const index_cache::FolderMember& member : folder.record->members) {
            while (listed != listing.names().end() && *listed < member.name) ++listed;
            if (listed == listing.names().end() || *listed != member.name) {
                folder.stale = true;
                break;
            }
        }
    }
    if (!folder.stale || !folder.identity) return;
    // Kept for the next run: every small file read, each distinct zone once.
    index_cache::FolderRecord record;
    std::unordered_map<const ics::ReadZone*, std::uint32_t> zoneNumbers;
    std::vector<const ics::ReadZone*> zones;
    record.members.reserve(listing.names().size());
    for (const std::string_view name : listing.names()) {
        index_cache::FolderMember member;
        path.resize(prefix.size());
        path.append(name);
        const auto cached = m_files.find(path);
        if (cached != m_files.end() && cached->second.file) {
            if (!cached->second.file->folderRecord(member, zones)) continue;
        } else if (const index_cache::FolderMember* kept =
                       folder.record ? folder.member(name) : nullptr;
                   kept &&
                   folder.outside[static_cast<std::size_t>(kept - folder.record->members.data())]) {
            member = *kept;
            zones.clear();
            for (const auto& zone : folder.zonesOf(*kept)) zones.push_back(zone.get());
        } else {
            continue;
        }
        member.name = name;
        member.firstZone = static_cast<std::uint32_t>(record.zoneNumbers.size());
        member.zoneCount = static_cast<std::uint32_t>(zones.size());
        for (const ics::ReadZone* zone : zones) {
            auto [number, added] =
                zoneNumbers.try_emplace(zone, static_cast<std::uint32_t>(record.zoneTexts.size()));
            if (added) record.zoneTexts.push_back(zone->text);
            record.zoneNumbers.push_back(number->second);
        }
        record.members.push_back(member);
    }
    index_cache::writeFolder(*folder.identity, record);
}

std::optional<IcsCalendarStore::Calendar> IcsCalendarStore::find(const std::string& identifier) {
    auto search = [&]() -> std::optional<Calendar> {
        for (const Calendar& calendar : m_calendars) {
            if (calendar.record.calendarIdentifier == identifier) return calendar;
        }
        return std::nullopt;
    };
    if (!m_discovered) discover();
    if (auto calendar = search()) return calendar;
    // A calendar may have appeared since the sources were last listed.
    discover();
    return search();
}

}  // namespace dorvane::ics
