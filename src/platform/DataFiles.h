#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace dorvane {

// The folders the program's data files (share/dorvane) are looked up in, first match wins:
//   1. <folder of the executable>/share/dorvane: the build folder, where the build copies them;
//   2. <prefix>/share/dorvane for the install prefix the executable sits under
//      (<prefix>/bin/dorvane, <prefix>/libexec/dorvane/dorvane-window) and, for the tests of a
//      build folder, the folder above the executable's;
//   3. dorvane/ under each folder of XDG_DATA_DIRS (by default /usr/local/share:/usr/share),
//      relative entries ignored as the XDG rules say.
// `executable` is the running program's path (empty: none is known).
std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& executable);

// The first existing regular file `name` in the data folders of the running program.
std::optional<std::filesystem::path> findDataFile(std::string_view name);

}  // namespace dorvane
