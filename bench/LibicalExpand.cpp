// The yardstick of the benchmarks: libical parsing a whole calendar file and expanding every
// event over a range with its own recurrence walk, nothing else.
//
//   dorvane-libical-expand FILE FROM TO      (dates as YYYY-MM-DD, TO excluded)
//
// Prints the number of occurrences found.
#include <libical/ical.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void countOne(icalcomponent*, struct icaltime_span*, void* data) { ++*static_cast<long*>(data); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: dorvane-libical-expand FILE FROM TO\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "dorvane-libical-expand: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    icalcomponent* calendar = icalparser_parse_string(text.str().c_str());
    if (!calendar) {
        std::cerr << "dorvane-libical-expand: " << argv[1] << " is no calendar\n";
        return 1;
    }
    auto date = [](std::string iso) {
        std::erase(iso, '-');
        return icaltime_from_string(iso.c_str());
    };
    const icaltimetype from = date(argv[2]);
    const icaltimetype to = date(argv[3]);
    long occurrences = 0;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        icalcomponent_foreach_recurrence(event, from, to, countOne, &occurrences);
    }
    icalcomponent_free(calendar);
    std::printf("%ld\n", occurrences);
    return 0;
}
