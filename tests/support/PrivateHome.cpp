// Compiled into every test program (see tests/CMakeLists.txt): before the first test runs, HOME
// and the XDG base folders point into a fresh folder of the program's own, removed when the
// program ends. No test reads or writes the files of whoever runs it, and the processes a test
// starts inherit the same folders.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class PrivateHome {
public:
    PrivateHome() : m_owner(::getpid()) {
        std::string pattern = (fs::temp_directory_path() / "dorvane-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("cannot make a private home folder for the tests");
            std::abort();
        }
        m_root = pattern;
        point("HOME", "home");
        point("XDG_CONFIG_HOME", "config");
        point("XDG_DATA_HOME", "data");
        point("XDG_CACHE_HOME", "cache");
        point("XDG_STATE_HOME", "state");
        point("XDG_RUNTIME_DIR", "runtime");
        // A settings file chosen for the person's own runs must not reach the tests either.
        ::unsetenv("DORVANE_SETTINGS");
    }

    ~PrivateHome() {
        // A forked child that ends through exit() runs this too; only the program removes it.
        if (::getpid() != m_owner) return;
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    // Makes `name` (mode 0700, as XDG_RUNTIME_DIR must be) and points `variable` at it.
    void point(const char* variable, const char* name) {
        const fs::path folder = m_root / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv(variable, folder.c_str(), 1);
    }

    fs::path m_root;
    pid_t m_owner;
};

const PrivateHome privateHome;

}  // namespace
