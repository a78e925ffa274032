#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// A size for a message: "512 MB" for a whole number of mebibytes, else "1500 bytes".
std::string sizeText(std::uintmax_t bytes);

// What the file system tells of a file's content when it is opened: what was learnt from the
// content may be trusted only while all of it stays the same.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    // The last change of the file or its attributes: unlike the modification time, no program
    // can set it back, so a file rewritten and given its old modification time still differs.
    std::int64_t changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` as it is now (following symbolic links), without opening
// it; none and a message in `error` when it cannot be had.
std::optional<FileIdentity> identityAt(const std::filesystem::path& path, std::string& error);
// The same for the file `name` in the open folder `folder` (a descriptor): a folder of many files
// is looked at without the whole path walked for each.
std::optional<FileIdentity> identityAt(int folder, const char* name, std::string& error);

// The whole content of a file, read once into memory that is set up in one go: reading a
// calendar of tens of megabytes costs little more than copying it.
class FileBuffer {
public:
    // How much of a file `acceptStart` is shown.
    static constexpr std::size_t kStartBytes = 64 * 1024;

    // Reads `path` (opened read-only); none and a message in `error` when it cannot be read, is
    // no regular file (a FIFO or a device is not waited for) or holds more than `limit` bytes. With
    // `acceptStart`, the first kStartBytes of the file (all of it when shorter) are read first and
    // shown to it: when it refuses them, nothing more is read and the result is none with an empty
    // `error`.
    static std::optional<FileBuffer> read(
        const std::filesystem::path& path, std::uintmax_t limit, std::string& error,
        const std::function<bool(std::string_view start)>& acceptStart = {});

    FileBuffer() = default;
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    // The content read.
    std::string_view text() const { return {m_data, m_size}; }

    // The file as it was when opened, before its content was read.
    const FileIdentity& identity() const { return m_identity; }

    // Gives the memory back; text() is empty after.
    void release();

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;  // of the mapping; 0 for none, or for a small file on the heap
    FileIdentity m_identity;
};

// A regular file kept open to read parts of it when they are needed. Every part comes from the
// file that was opened: one renamed over it later does not change what is read, and a change in
// place shows in unchanged().
class FileSlices {
public:
    // Opens `path` read-only; none and a message in `error` when it cannot be opened or is no
    // regular file (a FIFO or a device is not waited for).
    static std::optional<FileSlices> open(const std::filesystem::path& path, std::string& error);

    FileSlices(FileSlices&& other) noexcept;
    FileSlices& operator=(FileSlices&& other) noexcept;
    FileSlices(const FileSlices&) = delete;
    FileSlices& operator=(const FileSlices&) = delete;
    ~FileSlices();

    // The file as it was when opened.
    const FileIdentity& identity() const { return m_identity; }

    // Whether the file's content still has the size and modification time it had when opened.
    bool unchanged() const;

    // Puts the `length` bytes at `offset` into `out`; false when they cannot all be read.
    bool read(std::uint64_t offset, std::size_t length, std::string& out) const;

private:
    FileSlices() = default;
    int m_fd = -1;
    FileIdentity m_identity;
};

}  // namespace dorvane
