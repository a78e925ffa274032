#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dorvane::caldav {

// The local copy of one server calendar. Its folder holds generations, each a complete folder
// the .ics backend reads (one .ics file per server resource, a `displayname` file, and a hidden
// state file remembering, for each resource, its ETag and file, and the collection's ctag and
// sync token), and a pointer file naming the live one. A sync builds the next generation beside
// the live one (unchanged files are hard links) and switches the pointer in one atomic rename:
// a reader sees the old copy or the new, and a sync killed at any moment leaves the live copy
// untouched; what it left behind is removed by the next. The generation before the live one is
// kept for readers that started before the switch.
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

    // Opens the mirror in `folder` for one sync and removes what an earlier sync left unfinished;
    // throws std::runtime_error when another sync of the same mirror is under way.
    explicit CalendarMirror(std::filesystem::path folder);
    ~CalendarMirror();
    CalendarMirror(const CalendarMirror&) = delete;
    CalendarMirror& operator=(const CalendarMirror&) = delete;

    // The state file's and the pointer file's names.
    static constexpr const char* stateFileName = ".dorvane-sync.json";
    static constexpr const char* pointerFileName = "live";

    // The live copy in a mirror folder: its state and the folder that holds its files.
    struct Live {
        State state;
        std::filesystem::path files;
    };
    // The live copy kept in `folder`, or none when there is none or it cannot be read.
    static std::optional<Live> liveIn(const std::filesystem::path& folder);
    // The state of the live copy in `folder`.
    static std::optional<State> stateIn(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return m_folder; }
    // The state being built; the live state until something changes it.
    State& state() { return m_state; }

    // A resource as the server sent it.
    struct Download {
        std::string_view etag;
        std::string_view data;
    };
    // Stores the resource at `path` in the next generation; throws std::runtime_error when it
    // cannot.
    void store(const std::string& path, const Download& download);
    // Forgets the resource at `path`: the next generation leaves it out.
    void remove(const std::string& path);
    // A file in the next generation's folder that a download may be written to; it is not part
    // of the copy and goes with the generation if a sync is killed.
    std::filesystem::path scratchFile();
    // Makes the state, with every resource stored, the live copy in one step; throws
    // std::runtime_error when it cannot (the live copy is then unchanged).
    void save();

    // A file name for the resource at `path`: its own name when that is a plain one, else a
    // safe name derived from it; never leaves the folder.
    static std::string fileNameFor(const std::string& path);
    // A folder name for the collection at `path`, unique per path.
    static std::string folderNameFor(const std::string& path);

private:
    const std::filesystem::path& next();
    void removeLeftovers(const std::string& keep, const std::string& previous);

    std::filesystem::path m_folder;
    int m_lock = -1;
    State m_state;
    std::filesystem::path m_liveFiles;  // empty when there is no live copy yet
    std::string m_liveName;             // the live generation's name; empty for an older layout
    std::filesystem::path m_next;       // the generation being built, once begun
    std::set<std::string> m_stored;     // resources whose file is in m_next
};

}  // namespace dorvane::caldav
