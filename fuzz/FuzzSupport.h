#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace dorvane::fuzz {

// A folder for one fuzzer process's files, made once (in /dev/shm when there is one, so the
// writes cost no disk time) and removed at exit.
const std::filesystem::path& workFolder();

// Writes `data` to `path`, replacing what was there.
void writeBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and DORVANE_SETTINGS into the work
// folder, so the code under test never reads the real user's calendars or settings, and pins locale
// and zone.
void isolateEnvironment();

}  // namespace dorvane::fuzz
