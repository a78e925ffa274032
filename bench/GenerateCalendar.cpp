// Writes a generated calendar to standard output, or split into a folder of one file per UID:
//   dorvane-generate-calendar [--folder FOLDER] EVENTS [SEED [FIRST_YEAR [YEARS]]]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/CalendarGenerator.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (argc > 2 && std::string(argv[1]) == "--folder") {
        // Dropping two arguments lets the positions below hold with or without the option:
        // "--folder out 500 7" leaves 500 in argv[1] and 7 in argv[2].
        folder = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: dorvane-generate-calendar [--folder FOLDER] EVENTS [SEED [FIRST_YEAR "
                     "[YEARS]]]\n";
        return 2;
    }
    dorvane::bench::CalendarShape shape;
    shape.events = std::atoi(argv[1]);
    if (argc > 2) shape.seed = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) shape.firstYear = std::atoi(argv[3]);
    if (argc > 4) shape.years = std::atoi(argv[4]);
    // atoi gives 0 for text that is no number, so such an EVENTS or YEARS ends here too. SEED and
    // FIRST_YEAR are not checked.
    if (shape.events <= 0 || shape.years <= 0) {
        std::cerr << "dorvane-generate-calendar: EVENTS and YEARS must be positive\n";
        return 2;
    }
    const std::string calendar = dorvane::bench::generateCalendar(shape);
    if (folder.empty()) {
        std::cout << calendar;
        return 0;
    }
    // Taking the error code keeps a failure here from throwing. A folder that could not be made
    // shows when the first file fails to open.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const dorvane::bench::FolderFile& file : dorvane::bench::splitByUid(calendar)) {
        std::ofstream out(folder / file.name, std::ios::binary);
        out << file.text;
        // Flushing first brings out write errors still held back by the buffer, and a failed open
        // is caught here too. Files already written stay.
        if (!out.flush()) {
            std::cerr << "dorvane-generate-calendar: cannot write " << (folder / file.name) << '\n';
            return 1;
        }
    }
    return 0;
}
