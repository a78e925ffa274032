#include "calendar/caldav/CalendarMirror.h"

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/AtomicFile.h"

namespace dorvane::caldav {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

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

void writeOrThrow(const fs::path& file, std::string_view content) {
    const std::string error = writeFileAtomically(file, content, 0600);
    if (!error.empty()) throw std::runtime_error("cannot write " + file.string() + ": " + error);
}

}  // namespace

CalendarMirror::CalendarMirror(fs::path folder) : m_folder(std::move(folder)) {
    if (auto state = stateIn(m_folder)) m_state = std::move(*state);
}

std::optional<CalendarMirror::State> CalendarMirror::stateIn(const fs::path& folder) {
    std::ifstream in(folder / stateFileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const json data = json::parse(text.str(), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    State state;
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
            if (file != fileNameFor(path)) continue;
            state.resources[path] = Resource{textOf(item, "etag"), file};
        }
    }
    return state;
}

void CalendarMirror::store(const std::string& path, const Download& download) {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    std::string file = fileNameFor(path);
    writeOrThrow(m_folder / file, download.data);
    m_state.resources[path] = Resource{std::string(download.etag), std::move(file)};
}

void CalendarMirror::remove(const std::string& path) {
    auto it = m_state.resources.find(path);
    if (it == m_state.resources.end()) return;
    std::error_code ec;
    fs::remove(m_folder / it->second.file, ec);
    m_state.resources.erase(it);
}

void CalendarMirror::save() {
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    json resources = json::object();
    for (const auto& [path, resource] : m_state.resources) {
        resources[path] = {{"etag", resource.etag}, {"file", resource.file}};
    }
    const json data = {{"address", m_state.address},     {"displayName", m_state.displayName},
                       {"color", m_state.color},         {"ctag", m_state.ctag},
                       {"syncToken", m_state.syncToken}, {"resources", resources}};
    writeOrThrow(m_folder / "displayname", m_state.displayName + "\n");
    writeOrThrow(m_folder / stateFileName,
                 data.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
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
