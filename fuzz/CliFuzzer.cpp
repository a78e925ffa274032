// Fuzzes the command line: the input, split at NUL bytes, is the argument list given to
// cli::runCommand, run in a folder holding a few small calendars and a settings file. Paths in
// the arguments are kept inside that folder (only their last part is used), so a run never
// reads the rest of the machine.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/cli/CommandLine.h"

using namespace dorvane;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::isolateEnvironment();
    const fs::path folder = fuzz::workFolder() / "calendars";
    fs::create_directories(folder / "vdir");
    const fs::path data = DORVANE_TEST_DATA_DIR;
    for (const char* name : {"home.ics", "work.ics", "broken.ics", "settings.json"}) {
        fs::copy_file(data / "list" / name, folder / name, fs::copy_options::overwrite_existing);
    }
    fs::copy(data / "calendars" / "vdir", folder / "vdir", fs::copy_options::recursive);
    fs::copy_file(data / "calendars" / "recurrence.ics", folder / "recurrence.ics");
    fs::copy_file(folder / "settings.json", fuzz::workFolder() / "home" / "settings.json",
                  fs::copy_options::overwrite_existing);
    if (::chdir(folder.c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    for (std::string& arg : args) {
        if (const auto slash = arg.rfind('/'); slash != std::string::npos) arg.erase(0, slash + 1);
        if (arg == "..") arg = ".";
    }
    std::ostringstream out, err;
    (void)cli::runCommand(args, out, err);
    return 0;
}
