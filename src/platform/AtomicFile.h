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

// A file written in place of `file` by someone else (a download): its temporary file is named
// as writeFileAtomically names its own, and replaces `file` only when committed; until then, and
// whenever the replacement is dropped, `file` stays as it was and the temporary file goes with
// this object.
class FileReplacement {
public:
    explicit FileReplacement(std::filesystem::path file);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Where to write the new content (not created here).
    const std::filesystem::path& temporary() const { return m_temporary; }
    // Flushes the temporary file to disk, gives it `mode` and renames it over the file, then
    // flushes the folder. Returns an empty text on success, else why it failed (the temporary
    // file is then removed).
    std::string commit(unsigned mode = 0600);

private:
    std::filesystem::path m_file;
    std::filesystem::path m_temporary;
    bool m_committed = false;
};

// Removes the temporary files that writers of `file` left when their process died before
// renaming them into place. A temporary file of a process still running is left to it; call it
// where no other writer of `file` in this process is at work.
void removeStaleTemporaries(const std::filesystem::path& file);

}  // namespace dorvane
