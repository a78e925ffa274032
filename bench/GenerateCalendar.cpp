// Writes a generated calendar to standard output:
//   dorvane-generate-calendar EVENTS [SEED [FIRST_YEAR [YEARS]]]
#include <cstdlib>
#include <iostream>

#include "CalendarGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: dorvane-generate-calendar EVENTS [SEED [FIRST_YEAR [YEARS]]]\n";
        return 2;
    }
    dorvane::bench::CalendarShape shape;
    shape.events = std::atoi(argv[1]);
    if (argc > 2) shape.seed = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) shape.firstYear = std::atoi(argv[3]);
    if (argc > 4) shape.years = std::atoi(argv[4]);
    if (shape.events <= 0 || shape.years <= 0) {
        std::cerr << "dorvane-generate-calendar: EVENTS and YEARS must be positive\n";
        return 2;
    }
    std::cout << dorvane::bench::generateCalendar(shape);
    return 0;
}
