#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dorvane {

// Replaces `file` with `content` through a temporary file in the same folder (written, flushed
// with fsync, renamed over the file, the folder flushed), so a reader or a crash sees either the
// old or the new file, never a part. The new file gets `mode`. Returns an empty text on success,
// else why it failed; the old file is then untouched and the temporary file removed.
std::string writeFileAtomically(const std::filesystem::path& file, std::string_view content,
                                unsigned mode = 0600);

// Removes the temporary files that writers of `file` left when their process died before
// renaming them into place. A temporary file of a process still running is left to it; call it
// where no other writer of `file` in this process is at work.
void removeStaleTemporaries(const std::filesystem::path& file);

}  // namespace dorvane
