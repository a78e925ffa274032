#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane::caldav {

// The local copy of one server calendar: a folder the .ics backend reads (one .ics file per
// server resource, a `displayname` file) and a hidden state file remembering, for each resource,
// its ETag and file, and the collection's ctag and sync token. Every file is replaced atomically.
class CalendarMirror {
public:
    struct Resource {
        std::string etag;
        std::string file;  // the name of its file in the folder
    };
    struct State {
        std::string address;  // the collection's address (no credentials)
        std::string displayName;
        std::string color;
        std::string ctag;
        std::string syncToken;
        std::map<std::string, Resource> resources;  // by path on the server
    };

    explicit CalendarMirror(std::filesystem::path folder);

    // The state file's name inside a mirror folder.
    static constexpr const char* stateFileName = ".dorvane-sync.json";
    // The state kept in `folder`, or none when there is none or it cannot be read.
    static std::optional<State> stateIn(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return m_folder; }
    State& state() { return m_state; }

    // A resource as the server sent it.
    struct Download {
        std::string_view etag;
        std::string_view data;
    };
    // Stores the resource at `path`; throws std::runtime_error when it cannot.
    void store(const std::string& path, const Download& download);
    // Forgets the resource at `path` and removes its file.
    void remove(const std::string& path);
    // Writes the state and the display name; throws std::runtime_error when it cannot.
    void save();

    // A file name for the resource at `path`: its own name when that is a plain one, else a
    // safe name derived from it; never leaves the folder.
    static std::string fileNameFor(const std::string& path);
    // A folder name for the collection at `path`, unique per path.
    static std::string folderNameFor(const std::string& path);

private:
    std::filesystem::path m_folder;
    State m_state;
};

}  // namespace dorvane::caldav
