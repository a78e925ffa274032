#include "calendar/caldav/CalendarMirror.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/SmallFile.h"

namespace dorvane::caldav {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Far more than the state of any calendar takes.
constexpr std::size_t kMaxStateBytes = std::size_t{256} << 20;
constexpr const char* kLockFileName = ".lock";

std::string hashText(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    static const char* digits = "0123456789abcdef";
    std::string result;
    for (int shift = 60; shift >= 0; shift -= 4) result += digits[(hash >> shift) & 0xf];
    return result;
}

bool isPlainName(const std::string& name) {
    if (name.empty() || name.size() > 120 || name.front() == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '@';
        if (!plain) return false;
    }
    return true;
}

// Letters and digits of `name` kept, the rest as '_', at most 40 characters.
std::string sanitized(const std::string& name) {
    std::string result;
    for (char c : name) {
        if (result.size() >= 40) break;
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        result += plain ? c : '_';
    }
    return result;
}

std::string lastSegment(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path.substr(path.rfind('/') + 1);
}

// Lets a test kill the process at each step that changes a mirror on disk, in turn: the
// variable names the step (counted from 1 across the process) at which it dies at once.
void stepPoint() {
    static std::atomic<long> steps{0};
    const char* killAt = std::getenv("DORVANE_KILL_AT_MIRROR_STEP");
    if (killAt && ++steps == std::atol(killAt)) std::raise(SIGKILL);
}

void writeOrThrow(const fs::path& file, std::string_view content) {
    stepPoint();
    const std::string error = writeFileAtomically(file, content, 0600);
    if (!error.empty()) throw std::runtime_error("cannot write " + file.string() + ": " + error);
}

// The number of a generation's folder name ("g12" → 12), or none for any other name.
std::optional<std::uint64_t> generationNumber(const std::string& name) {
    if (name.size() < 2 || name.size() > 20 || name[0] != 'g') return std::nullopt;
    std::uint64_t number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return number;
}

std::optional<CalendarMirror::State> readState(const fs::path& stateFile) {
    const SmallFile text = readSmallFile(stateFile, kMaxStateBytes);
    if (text.outcome != SmallFile::Outcome::Read) return std::nullopt;
    const json data = json::parse(text.text, nullptr, false);
    if (!data.is_object()) return std::nullopt;
    CalendarMirror::State state;
    auto textOf = [&](const json& object, const char* key) {
        auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    state.address = textOf(data, "address");
    state.displayName = textOf(data, "displayName");
    state.color = textOf(data, "color");
    state.ctag = textOf(data, "ctag");
    state.syncToken = textOf(data, "syncToken");
    if (auto resources = data.find("resources");
        resources != data.end() && resources->is_object()) {
        for (const auto& [path, item] : resources->items()) {
            if (!item.is_object()) continue;
            const std::string file = textOf(item, "file");
            // A state file edited to point outside the folder is not followed.
            if (file != CalendarMirror::fileNameFor(path)) continue;
            state.resources[path] = CalendarMirror::Resource{textOf(item, "etag"), file};
        }
    }
    return state;
}

// Puts the file `from` at `to` too: a hard link where the file system has them, else a copy.
// False when `from` is missing.
bool linkOrCopy(const fs::path& from, const fs::path& to) {
    stepPoint();
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
        if (!fs::exists(from)) return false;
        throw std::runtime_error("cannot copy " + from.string() + ": " + ec.message());
    }
    return true;
}

}  // namespace

CalendarMirror::CalendarMirror(fs::path folder) : m_folder(std::move(folder)) {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    m_lock =
        ::open((m_folder / kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const std::string why =
            errno == EWOULDBLOCK ? "another sync of it is under way" : std::strerror(errno);
        if (m_lock >= 0) ::close(m_lock);
        throw std::runtime_error("the local copy " + m_folder.string() +
                                 " cannot be synced: " + why);
    }
    if (auto live = liveIn(m_folder)) {
        m_state = std::move(live->state);
        m_liveFiles = std::move(live->files);
        if (m_liveFiles != m_folder) m_liveName = m_liveFiles.filename().string();
    }
    removeLeftovers(m_liveName, {});
}

CalendarMirror::~CalendarMirror() {
    if (m_lock >= 0) ::close(m_lock);
}

std::optional<CalendarMirror::Live> CalendarMirror::liveIn(const fs::path& folder) {
    const SmallFile pointer = readSmallFile(folder / pointerFileName, 64);
    if (pointer.outcome == SmallFile::Outcome::Read) {
        std::string name = pointer.text;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        if (!generationNumber(name)) return std::nullopt;
        auto state = readState(folder / name / stateFileName);
        if (!state) return std::nullopt;
        return Live{std::move(*state), folder / name};
    }
    // A copy written before there were generations: its files lie in the folder itself.
    auto state = readState(folder / stateFileName);
    if (!state) return std::nullopt;
    return Live{std::move(*state), folder};
}

std::optional<CalendarMirror::State> CalendarMirror::stateIn(const fs::path& folder) {
    auto live = liveIn(folder);
    if (!live) return std::nullopt;
    return std::move(live->state);
}

const fs::path& CalendarMirror::next() {
    if (!m_next.empty()) return m_next;
    std::uint64_t highest = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        if (auto number = generationNumber(entry.path().filename().string())) {
            highest = std::max(highest, *number);
        }
    }
    const fs::path folder = m_folder / ("g" + std::to_string(highest + 1));
    stepPoint();
    if (!fs::create_directory(folder, ec) || ec) {
        throw std::runtime_error("cannot make the folder " + folder.string() + ": " + ec.message());
    }
    m_next = folder;
    return m_next;
}

void CalendarMirror::store(const std::string& path, const Download& download) {
    std::string file = fileNameFor(path);
    writeOrThrow(next() / file, download.data);
    m_state.resources[path] = Resource{std::string(download.etag), std::move(file)};
    m_stored.insert(path);
}

void CalendarMirror::remove(const std::string& path) {
    m_state.resources.erase(path);
    m_stored.erase(path);
}

fs::path CalendarMirror::scratchFile() { return next() / ".download"; }

void CalendarMirror::save() {
    const fs::path folder = next();
    std::error_code ec;
    // The downloaded answer, and its well-formed copy a killed sync may have left.
    fs::remove(folder / ".download", ec);
    fs::remove(folder / ".download.utf8", ec);
    for (auto it = m_state.resources.begin(); it != m_state.resources.end();) {
        const Resource& resource = it->second;
        if (m_stored.contains(it->first) ||
            (!m_liveFiles.empty() &&
             linkOrCopy(m_liveFiles / resource.file, folder / resource.file))) {
            ++it;
            continue;
        }
        // A recorded file that is missing is fetched again by the next sync.
        it = m_state.resources.erase(it);
        m_state.ctag.clear();
        m_state.syncToken.clear();
    }
    json resources = json::object();
    for (const auto& [path, resource] : m_state.resources) {
        resources[path] = {{"etag", resource.etag}, {"file", resource.file}};
    }
    const json data = {{"address", m_state.address},     {"displayName", m_state.displayName},
                       {"color", m_state.color},         {"ctag", m_state.ctag},
                       {"syncToken", m_state.syncToken}, {"resources", resources}};
    writeOrThrow(folder / "displayname", m_state.displayName + "\n");
    writeOrThrow(folder / stateFileName,
                 data.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
    // The switch: from here on readers find the new generation.
    const std::string name = folder.filename().string();
    writeOrThrow(m_folder / pointerFileName, name + "\n");
    const std::string previous = m_liveName;
    m_liveFiles = folder;
    m_liveName = name;
    m_next.clear();
    m_stored.clear();
    removeLeftovers(name, previous);
}

void CalendarMirror::removeLeftovers(const std::string& keep, const std::string& previous) {
    // Generations other than the live one and the one before it (still read by a reader that
    // started before the switch), unfinished generations, temporary files, and the files of a
    // copy from before there were generations once a generation is live.
    std::error_code ec;
    std::string kept = previous;
    if (kept.empty() && generationNumber(keep)) {
        // The generation before the live one, when an earlier run switched to it.
        std::uint64_t best = 0;
        for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
            const auto number = generationNumber(entry.path().filename().string());
            if (number && *number < *generationNumber(keep) && *number > best) {
                best = *number;
                kept = entry.path().filename().string();
            }
        }
    }
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == keep || name == kept || name == kLockFileName) continue;
        std::error_code entryError;
        const bool isFolder = entry.is_directory(entryError) && !entry.is_symlink(entryError);
        if (isFolder && generationNumber(name)) {
            stepPoint();
            fs::remove_all(entry.path(), entryError);
        } else if (!isFolder && (name.find(".tmp-") != std::string::npos ||
                                 (!keep.empty() && name != pointerFileName))) {
            stepPoint();
            fs::remove(entry.path(), entryError);
        }
    }
}

std::string CalendarMirror::fileNameFor(const std::string& path) {
    std::string name = lastSegment(path);
    if (isPlainName(name) && name.size() > 4 && name.ends_with(".ics")) return name;
    return sanitized(name) + "-" + hashText(path) + ".ics";
}

std::string CalendarMirror::folderNameFor(const std::string& path) {
    return sanitized(lastSegment(path)) + "-" + hashText(path).substr(0, 8);
}

}  // namespace dorvane::caldav
