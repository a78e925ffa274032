#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

// Temporary files are named `<file>.tmp-<pid>-<n>`: distinct for writers in several threads of
// one process, and telling whose they are when one is left behind.
const std::string kTemporaryMark = ".tmp-";

std::string temporarySuffix() {
    static std::atomic<unsigned> counter{0};
    return kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// Renames the written `temporary` over `file` and flushes the folder, so the rename itself is
// on disk; removes the temporary file when the rename fails.
std::string renameIntoPlace(const fs::path& temporary, const fs::path& file) {
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        std::string error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return error;
    }
    const int folderFd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

}  // namespace

std::string writeFileAtomically(const fs::path& file, std::string_view content, unsigned mode) {
    const fs::path temporary = fs::path(file).concat(temporarySuffix());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) return std::strerror(errno);
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    const int writeError = errno;
    // close() reports what a file system that writes late (NFS) could not write.
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return std::strerror(!written ? writeError : closeError);
    }
    return renameIntoPlace(temporary, file);
}

FileReplacement::FileReplacement(fs::path file)
    : m_file(std::move(file)), m_temporary(fs::path(m_file).concat(temporarySuffix())) {}

FileReplacement::~FileReplacement() {
    if (!m_committed) ::unlink(m_temporary.c_str());
}

std::string FileReplacement::commit(unsigned mode) {
    const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::strerror(errno);
    const bool flushed = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
    const int flushError = errno;
    ::close(fd);
    if (!flushed) return std::strerror(flushError);
    m_committed = true;  // renamed, or removed by the rename that failed
    return renameIntoPlace(m_temporary, m_file);
}

void removeStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + kTemporaryMark;
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        // The writer's process id, then the '-' before the writer's number (earlier versions
        // wrote the process id alone).
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const char* const restEnd = rest.data() + rest.size();
        long pid = 0;
        const auto [digitsEnd, parseError] = std::from_chars(rest.data(), restEnd, pid);
        if (parseError != std::errc() || digitsEnd == rest.data() ||
            (digitsEnd != restEnd && *digitsEnd != '-') || pid <= 0 ||
            pid > std::numeric_limits<pid_t>::max()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace dorvane
