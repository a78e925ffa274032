/*
 * Reads a whole file into memory under a byte limit and turns each way this can fail into an
 * outcome with a phrase saying what is wrong. The path is checked by name first, then the opened
 * descriptor is checked again, since the name may lead to another file by then. The bytes are then
 * read until end of file, with the limit enforced on what arrives and not only on the size
 * reported beforehand.
 */
#include "platform/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace dorvane {
namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a regular file";
}

SmallFile failed(SmallFile::Outcome outcome, std::string problem) {
    SmallFile result;
    result.outcome = outcome;
    result.problem = std::move(problem);
    return result;
}

SmallFile notRegular(mode_t mode) {
    const std::string kind = kindOf(mode);
    // The fallback kind already begins with "not ", so it gives "it is not a regular file", while
    // a FIFO gives "it is a FIFO, not a file".
    return failed(SmallFile::Outcome::NotRegular,
                  kind.rfind("not ", 0) == 0 ? "it is " + kind : "it is " + kind + ", not a file");
}

// `size` is none when the file grew past the limit while being read.
SmallFile tooLarge(std::optional<std::size_t> size, std::size_t maxBytes) {
    const std::string held = size ? std::to_string(*size) + " bytes" : "more bytes";
    return failed(SmallFile::Outcome::TooLarge,
                  "it holds " + held + ", more than the " + std::to_string(maxBytes) + " read");
}

}  // namespace

SmallFile readSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Only ENOENT counts as Missing; a path that runs through a regular file (ENOTDIR) is
        // Unreadable.
        if (errno == ENOENT) return failed(SmallFile::Outcome::Missing, std::strerror(errno));
        return failed(SmallFile::Outcome::Unreadable, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) return notRegular(status.st_mode);
    if (static_cast<std::size_t>(status.st_size) > maxBytes) {
        return tooLarge(static_cast<std::size_t>(status.st_size), maxBytes);
    }
    // Non-blocking, so that a FIFO put in the file's place since the check cannot block the
    // open; what was opened is checked again below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return failed(SmallFile::Outcome::Missing, std::strerror(errno));
        return failed(SmallFile::Outcome::Unreadable, std::strerror(errno));
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &status) != 0)
        return failed(SmallFile::Outcome::Unreadable, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return notRegular(status.st_mode);

    SmallFile result;
    result.outcome = SmallFile::Outcome::Read;
    // One byte past the limit, so that a file grown since the check is noticed.
    result.text.resize(std::min(static_cast<std::size_t>(status.st_size), maxBytes) + 1);
    std::size_t size = 0;
    while (true) {
        // A full buffer doubles, up to one byte past the limit. With a limit of 100, a file of 10
        // bytes starts with a buffer of 11; if it keeps growing, the buffer goes to 22, 44, 88 and
        // 101, and filling the 101st byte makes it TooLarge.
        if (size == result.text.size()) {
            if (size > maxBytes) return tooLarge(std::nullopt, maxBytes);
            result.text.resize(std::min(size * 2, maxBytes + 1));
        }
        const ssize_t count = ::read(fd, result.text.data() + size, result.text.size() - size);
        if (count < 0) {
            // A signal came before any byte was read, so the same read is tried again.
            if (errno == EINTR) continue;
            return failed(SmallFile::Outcome::Unreadable, std::strerror(errno));
        }
        if (count == 0) break;
        size += static_cast<std::size_t>(count);
    }
    if (size > maxBytes) return tooLarge(std::nullopt, maxBytes);
    // Drops the unused end of the buffer, at least the spare byte.
    result.text.resize(size);
    return result;
}

}  // namespace dorvane
