#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dorvane {

// Replaces `file` with `content` through a temporary file in the same folder (written, flushed,
// renamed, the folder flushed), so a reader or a crash sees either the old or the new file.
// The new file gets `mode`. Returns an empty text on success, else why it failed.
std::string writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                                unsigned mode = 0600);

}  // namespace dorvane
