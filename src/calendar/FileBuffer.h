#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// The whole content of a file, read once into memory that is set up in one go: reading a
// calendar of tens of megabytes costs little more than copying it.
class FileBuffer {
public:
    // Reads `path` (opened read-only); none and a message in `error` when it cannot be read or
    // holds more than `limit` bytes.
    static std::optional<FileBuffer> read(const std::filesystem::path& path, std::uintmax_t limit,
                                          std::string& error);

    FileBuffer() = default;
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    // The content read.
    std::string_view text() const { return {m_data, m_size}; }

    // Gives the memory back; text() is empty after.
    void release();

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;  // of the mapping, 0 when none
};

}  // namespace dorvane
