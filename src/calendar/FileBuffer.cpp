#include "calendar/FileBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace dorvane {
namespace {

// Private memory with its pages made present at once, which is far cheaper than taking a page
// fault on every page as the file is copied in.
char* mapMemory(std::size_t size) {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
}

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

std::string systemError() { return "cannot be read: " + std::string(std::strerror(errno)); }

}  // namespace

std::string sizeText(std::uintmax_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    return std::to_string(bytes) + " bytes";
}

std::optional<FileIdentity> identityAt(const std::filesystem::path& path, std::string& error) {
    return identityAt(AT_FDCWD, path.c_str(), error);
}

std::optional<FileIdentity> identityAt(int folder, const char* name, std::string& error) {
    struct stat status {};
    if (::fstatat(folder, name, &status, 0) != 0) {
        error = systemError();
        return std::nullopt;
    }
    return identityOf(status);
}

std::optional<FileBuffer> FileBuffer::read(
    const std::filesystem::path& path, std::uintmax_t limit, std::string& error,
    const std::function<bool(std::string_view)>& acceptStart) {
    // Not blocking on opening: a FIFO or a device is refused rather than waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = systemError();
        return std::nullopt;
    }
    auto fail = [&](std::string message) -> std::optional<FileBuffer> {
        ::close(fd);
        error = std::move(message);
        return std::nullopt;
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0) return fail(systemError());
    if (S_ISDIR(status.st_mode))
        return fail("cannot be read: " + std::string(std::strerror(EISDIR)));
    if (!S_ISREG(status.st_mode)) return fail("cannot be read: not a regular file");
    const auto tooLarge = [&](std::uintmax_t size) {
        return "file of " + std::to_string(size) + " bytes is larger than the " + sizeText(limit) +
               " read; it is left out";
    };
    // The start first, so that a file that is plainly not wanted is not read whole.
    std::string start;
    if (acceptStart) {
        // Room for the file as it is now and a byte to see it grew, made larger (up to
        // kStartBytes) only when it did: a folder of many small files would otherwise clear
        // 64 KiB for each.
        start.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(
            kStartBytes, static_cast<std::uintmax_t>(status.st_size) + 1)));
        std::size_t got = 0;
        bool whole = false;  // the end of the file was met
        while (got < kStartBytes) {
            if (got == start.size()) start.resize(kStartBytes);
            const ssize_t count = ::read(fd, start.data() + got, start.size() - got);
            if (count < 0) {
                if (errno == EINTR) continue;
                return fail(systemError());
            }
            if (count == 0) {
                whole = true;
                break;
            }
            got += static_cast<std::size_t>(count);
        }
        start.resize(got);
        if (!acceptStart(start)) return fail("");
        // A small file read whole is kept on the heap: mapping memory for it would cost two
        // calls to the system more, which a folder of many small files pays for each.
        if (whole && got <= limit) {
            ::close(fd);
            FileBuffer buffer;
            buffer.m_identity = identityOf(status);
            buffer.m_data = new char[std::max<std::size_t>(got, 1)];
            std::memcpy(buffer.m_data, start.data(), got);
            buffer.m_size = got;
            return buffer;
        }
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) return fail(tooLarge(status.st_size));

    FileBuffer buffer;
    buffer.m_identity = identityOf(status);
    // One byte more than the size, so that a file that grew since is noticed.
    buffer.m_capacity = std::max(static_cast<std::size_t>(status.st_size), start.size()) + 1;
    buffer.m_data = mapMemory(buffer.m_capacity);
    if (!buffer.m_data) {
        buffer.m_capacity = 0;
        return fail("cannot be read: not enough memory");
    }
    std::memcpy(buffer.m_data, start.data(), start.size());
    buffer.m_size = start.size();
    std::string().swap(start);
    while (true) {
        if (buffer.m_size == buffer.m_capacity) {
            // The file grew while being read: read on into larger memory, up to the limit.
            if (buffer.m_size > limit) return fail(tooLarge(buffer.m_size));
            const std::size_t capacity = buffer.m_capacity * 2;
            char* larger = mapMemory(capacity);
            if (!larger) return fail("cannot be read: not enough memory");
            std::memcpy(larger, buffer.m_data, buffer.m_size);
            ::munmap(buffer.m_data, buffer.m_capacity);
            buffer.m_data = larger;
            buffer.m_capacity = capacity;
        }
        const ssize_t count =
            ::read(fd, buffer.m_data + buffer.m_size, buffer.m_capacity - buffer.m_size);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail(systemError());
        }
        if (count == 0) break;
        buffer.m_size += static_cast<std::size_t>(count);
    }
    ::close(fd);
    if (buffer.m_size > limit) {
        error = tooLarge(buffer.m_size);
        return std::nullopt;
    }
    return buffer;
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_identity(other.m_identity) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_identity = other.m_identity;
    }
    return *this;
}

FileBuffer::~FileBuffer() { release(); }

void FileBuffer::release() {
    // Mapped memory has a capacity; the heap memory of a small file read whole has none.
    if (m_capacity > 0) {
        ::munmap(m_data, m_capacity);
    } else {
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

std::optional<FileSlices> FileSlices::open(const std::filesystem::path& path, std::string& error) {
    FileSlices file;
    file.m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.m_fd < 0) {
        error = systemError();
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.m_fd, &status) != 0) {
        error = systemError();
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return std::nullopt;
    }
    file.m_identity = identityOf(status);
    return file;
}

FileSlices::FileSlices(FileSlices&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_identity(other.m_identity) {}

FileSlices& FileSlices::operator=(FileSlices&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_identity = other.m_identity;
    }
    return *this;
}

FileSlices::~FileSlices() {
    if (m_fd >= 0) ::close(m_fd);
}

bool FileSlices::unchanged() const {
    struct stat status {};
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0) return false;
    // The change time moves too when another file is renamed over this one, which leaves the
    // content opened as it was: only the content's marks are compared.
    FileIdentity now = identityOf(status);
    now.changedNanoseconds = m_identity.changedNanoseconds;
    return now == m_identity;
}

bool FileSlices::read(std::uint64_t offset, std::size_t length, std::string& out) const {
    out.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t count =
            ::pread(m_fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        got += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace dorvane
