#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Display.h"
#include "platform/TimeAndLocale.h"

namespace {

// The window program: beside this one in the build folder, else where the install puts it
// (<prefix>/libexec/dorvane when this one is <prefix>/bin/dorvane).
std::filesystem::path windowProgram(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    std::filesystem::path beside = self.parent_path() / "dorvane-window";
    if (std::filesystem::exists(beside, ec)) return beside;
    return (self.parent_path() / DORVANE_WINDOW_FROM_BINDIR / "dorvane-window").lexically_normal();
}

}  // namespace

int main(int argc, char** argv) {
    dorvane::applyUserEnvironment();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Commands, help, version and usage errors end here, before any window is started.
    if (auto status = dorvane::cli::runCommand(args, std::cout, std::cerr)) return *status;
    if (!dorvane::cli::displayAvailable()) {
        std::cerr << dorvane::cli::noDisplayMessage();
        return dorvane::cli::kNoDisplay;
    }

    // The window, with the same arguments.
    const std::filesystem::path window = windowProgram(argv[0]);
    std::vector<char*> windowArgs(argv, argv + argc);
    windowArgs.push_back(nullptr);
    ::execv(window.c_str(), windowArgs.data());
    const int error = errno;
    if (error == ENOENT) {
        std::cerr << "dorvane: this build has no window (" << window.string()
                  << " is missing); use a command such as `dorvane list` (see dorvane --help)\n";
    } else {
        std::cerr << "dorvane: cannot start the window program " << window.string() << ": "
                  << std::strerror(error) << '\n';
    }
    return dorvane::cli::kUsageError;
}
