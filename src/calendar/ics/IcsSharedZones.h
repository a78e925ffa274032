#pragma once

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Zones read once and shared: calendars kept as folders of one file per event repeat the same few
// VTIMEZONEs in every file, and reading one, then working out its transitions, costs far more
// than reading the event beside it.
namespace dorvane::ics {

// What the text of one VTIMEZONE defines, as readZone() reads it.
struct ReadZone {
    ReadZone() = default;
    ReadZone(const ReadZone&) = delete;
    ReadZone& operator=(const ReadZone&) = delete;
    ~ReadZone();

    icaltimezone* zone = nullptr;  // owned; none when the text defines none
    std::string text;              // of the VTIMEZONE, from BEGIN to END
    std::string tzid;
    std::optional<std::string> problem;  // of the definition, without a line
};

// The zone the text of a VTIMEZONE defines. Every caller that passes the same text (which holds
// the TZID) shares one zone, read on the first call, for as long as any of them holds it. Safe to
// call from any thread.
std::shared_ptr<const ReadZone> sharedZone(std::string_view vtimezoneText);

}  // namespace dorvane::ics
