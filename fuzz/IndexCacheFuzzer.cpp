// Fuzzes the reading of the index cache and what is built on it: the input is what a cache file
// holds after the identity of its calendar file, given a sound header and the identity of a
// fixed calendar file so that it is read at all; the calendar is then read through it and its
// occurrences over half a year made. The input is also read as a whole cache file, header and
// all, which must be refused without harm.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "calendar/FileBuffer.h"
#include "calendar/ics/IcsCalendarFile.h"
#include "calendar/ics/IcsIndexCache.h"
#include "platform/TimeAndLocale.h"

using namespace dorvane;

namespace {

struct Calendar {
    std::filesystem::path path;
    FileIdentity identity;
    std::size_t textSize = 0;
};

// A calendar file large enough to be cached, with a zone, series and an override, so that
// offsets read from the cache land on components of every kind; most events lie years before
// the range, so that a sound cache keeps each input quick.
const Calendar& calendar() {
    static const Calendar made = [] {
        Calendar c;
        c.path = fuzz::workFolder() / "calendar.ics";
        std::string text =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Dorvane//Fuzz//EN\r\nX-WR-CALNAME:Fuzz\r\n"
            "BEGIN:VTIMEZONE\r\nTZID:Fixed/Three\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
            "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
        for (int i = 0; text.size() < ics::index_cache::kMinCachedSize + 1024; ++i) {
            text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i % 1000) +
                    "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;TZID=Fixed/Three:" +
                    (i % 10 == 0 ? "202601" : "200001") + std::to_string(10 + i % 18) +
                    "T090000\r\nDURATION:PT1H\r\n" +
                    (i >= 1000 ? "RECURRENCE-ID;TZID=Fixed/Three:20260117T090000\r\n"
                               : "RRULE:FREQ=WEEKLY;BYDAY=MO,TH;COUNT=30\r\n") +
                    "SUMMARY:Event " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
        }
        text += "END:VCALENDAR\r\n";
        fuzz::writeBytes(c.path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        std::string error;
        const std::optional<FileBuffer> read =
            FileBuffer::read(c.path, IcsCalendarFile::kMaxFileSize, error);
        if (read) c.identity = read->identity();
        c.textSize = text.size();
        return c;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::isolateEnvironment();
    std::filesystem::create_directories(ics::index_cache::folder());
    (void)calendar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Calendar& c = calendar();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)ics::index_cache::decode(input, c.identity, c.textSize);

    const std::string content = ics::index_cache::sealed(c.identity, c.textSize, input);
    fuzz::writeBytes(ics::index_cache::fileFor(c.identity),
                     reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    const auto file = IcsCalendarFile::read(c.path);
    std::vector<SourceProblem> problems;
    std::size_t occurrences = 0;
    file->expandOccurrences(
        fromLocal(LocalDateTime{2026, 1, 1}), fromLocal(LocalDateTime{2026, 7, 1}),
        [&](StoreEvent&&) { ++occurrences; }, problems);
    (void)file->problems();
    return 0;
}
