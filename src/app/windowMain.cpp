#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Display.h"
#include "app/gui/Application.h"
#include "platform/TimeAndLocale.h"

// The window program; `dorvane` hands over to it when the arguments name no command. The
// arguments are read by the same grammar, before Qt starts, so help, version and usage errors
// need no display.
int main(int argc, char** argv) {
    dorvane::applyUserEnvironment();
    dorvane::cli::WindowOptions options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto status = dorvane::cli::runCommand(args, std::cout, std::cerr, &options))
        return *status;
    if (!dorvane::cli::displayAvailable()) {
        std::cerr << dorvane::cli::noDisplayMessage();
        return dorvane::cli::kNoDisplay;
    }
    return dorvane::runApplication(argc, argv, options);
}
