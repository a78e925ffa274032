#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "platform/TimeAndLocale.h"

namespace {

// The window program, installed beside this one.
std::filesystem::path windowProgram(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path() / "dorvane-window";
}

}  // namespace

int main(int argc, char** argv) {
    dorvane::applyUserEnvironment();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto status = dorvane::cli::runCommand(args, std::cout, std::cerr)) return *status;

    // No command: open the window, with the same arguments.
    const std::filesystem::path window = windowProgram(argv[0]);
    std::vector<char*> windowArgs(argv, argv + argc);
    windowArgs.push_back(nullptr);
    ::execv(window.c_str(), windowArgs.data());
    const int error = errno;
    if (error == ENOENT) {
        std::cerr << "dorvane: this build has no window (" << window.string()
                  << " is missing); use a command:\n"
                  << dorvane::cli::usage();
    } else {
        std::cerr << "dorvane: cannot start the window program " << window.string() << ": "
                  << std::strerror(error) << '\n';
    }
    return dorvane::cli::kUsageError;
}
