/*
 * An ordered list of folders is built from the executable's path and the environment, and the
 * first one holding the file wins. findDataFile() reads that path from /proc/self/exe; when this
 * fails it passes an empty path, which leaves the XDG folders alone to search.
 */
#include "platform/DataFiles.h"

#include <string>
#include <system_error>

#include "platform/Environment.h"

namespace dorvane {
namespace fs = std::filesystem;

std::vector<fs::path> dataFolders(const fs::path& executable) {
    std::vector<fs::path> folders;
    if (!executable.empty()) {
        const fs::path folder = executable.parent_path();
        folders.push_back(folder / "share" / "dorvane");
        // bin/ (and a build folder's tests/) sit one level under the prefix, libexec/dorvane/ two.
        folders.push_back(folder.parent_path() / "share" / "dorvane");
        folders.push_back(folder.parent_path().parent_path() / "share" / "dorvane");
    }
    std::string dirs = environmentValue("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // Without a further colon, find() gives npos and min() makes it the text's size, so the
        // last entry is taken whole and start then passes the end. An empty entry, as in "/a::/b",
        // is not absolute and adds nothing.
        const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
        const fs::path dir = dirs.substr(start, colon - start);
        if (dir.is_absolute()) folders.push_back(dir / "dorvane");
        start = colon + 1;
    }
    return folders;
}

std::optional<fs::path> findDataFile(std::string_view name) {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    for (const fs::path& folder : dataFolders(error ? fs::path() : executable)) {
        const fs::path candidate = folder / name;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace dorvane
