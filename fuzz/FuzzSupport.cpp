/*
 * Gives a fuzzer process its own scratch folder, and an environment that points into it. The first
 * call of workFolder makes the folder and later calls return the same path; isolateEnvironment
 * makes such a call itself, so it needs no set-up before it.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/FontBook.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::fuzz {
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path;
    Folder() {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("dorvane-fuzz-" + std::to_string(::getpid()));
        // The process id keeps fuzzers running side by side apart. Ids are reused, so a folder
        // left by an earlier process is cleared first.
        fs::remove_all(path, ec);
        fs::create_directories(path);
    }
    // Runs at normal exit, as for any static object; the error code keeps a failed removal from
    // throwing out of the destructor.
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

const fs::path& workFolder() {
    static const Folder folder;
    return folder.path;
}

void writeBytes(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void isolateEnvironment() {
    const fs::path home = workFolder() / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("DORVANE_SETTINGS", (home / "settings.json").c_str(), 1);
    pinLocaleAndZone("en_GB.UTF-8", "Europe/Berlin");
    // Fontconfig keeps what it loads at first use for the life of the process; loading it here
    // keeps that out of the per-input leak check.
    for (const char* family : {"Helvetica", "Garamond", "No Such Family"}) {
        (void)FontBook::shared().fontWithName(family, 12);
    }
}

}  // namespace dorvane::fuzz
