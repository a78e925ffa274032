#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "platform/TimeAndLocale.h"

#ifdef DORVANE_HAVE_GUI
#include "app/gui/Application.h"
#endif

int main(int argc, char** argv) {
    dorvane::applyUserEnvironment();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto status = dorvane::cli::runCommand(args, std::cout, std::cerr)) return *status;
#ifdef DORVANE_HAVE_GUI
    return dorvane::runApplication(argc, argv);
#else
    if (!args.empty()) {
        std::cerr << "dorvane: unknown command or option '" << args.front() << "'\n"
                  << dorvane::cli::usage();
        return dorvane::cli::kUsageError;
    }
    std::cerr << "dorvane: this build has no window; use a command:\n" << dorvane::cli::usage();
    return dorvane::cli::kUsageError;
#endif
}
