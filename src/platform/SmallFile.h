#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace dorvane {

// The content of a small file kept beside the data (a settings file, a folder's display name).
struct SmallFile {
    enum class Outcome {
        Read,        // `text` holds the whole file
        Missing,     // nothing by that name
        NotRegular,  // a folder, FIFO, socket or device (or a link to one): never opened
        TooLarge,    // a regular file past the limit: not read
        Unreadable,  // there, but opening or reading it failed (permissions, I/O)
    };
    Outcome outcome = Outcome::Missing;
    std::string text;
    // For every outcome but Read: what is wrong, as a phrase ("it is a FIFO", "Permission
    // denied", "it holds 52428800 bytes, more than the 1048576 read").
    std::string problem;
};

// Reads `path` when it is a regular file (links followed) of at most `maxBytes` bytes. Anything
// else is left unopened, so a FIFO cannot block the caller and a device cannot feed it without
// end; a file that grows past the limit while being read is TooLarge.
SmallFile readSmallFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace dorvane
