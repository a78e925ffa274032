#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/FileBuffer.h"
#include "calendar/ics/IcsEventIndex.h"
#include "calendar/ics/IcsScanner.h"

namespace dorvane::ics {

// What reading one calendar file learns before a range asks for events, everything but the zones
// and the events it must read in full: kept on disk between runs so that a file that did not
// change is neither scanned nor indexed again, and only the parts of it that a range needs are
// read. Offsets are those of the text without its byte order mark.
struct IcsScanRecord {
    struct Zone {
        std::uint64_t begin = 0, end = 0;  // where its text lies
        std::int32_t line = 0;             // of its BEGIN
        std::uint32_t calendar = 0;        // its VCALENDAR
    };
    // A top-level VEVENT.
    struct Event {
        std::uint32_t begin = 0, end = 0;  // where its text lies
        std::int32_t line = 0;             // of its BEGIN
        std::uint32_t calendar = 0;        // its VCALENDAR
        // For the first event of a UID that has overrides: its list of overrides, in the order
        // the overrides are first met (those of the scan, then those of events read in full).
        std::int32_t overrides = -1;
    };
    // An override the scan saw: the occurrence of a UID that it replaces.
    struct Override {
        std::string uid, recurrenceId, tzid;
        std::uint32_t calendar = 0;
    };
    std::vector<IcsScanner::Calendar> calendars;
    std::vector<SourceProblem> problems;  // of the scan, without a path
    std::vector<Zone> zones;
    std::vector<Event> events;
    std::vector<Override> overrides;
    // The events the scan could not place in time, read in full whenever the file is read.
    std::vector<std::uint32_t> unplaced;
    // What the calendars' own properties say: the first name, and the problems (without a path).
    std::optional<std::string> calendarName;
    std::vector<SourceProblem> calendarProblems;
    // Where in time each event can have occurrences (sealed).
    IcsEventIndex index;
};

// The cache of scanned calendar files under $XDG_CACHE_HOME/dorvane/index, one file for each
// calendar file (named by its device and inode), holding its FileIdentity and the size of its
// text. A cache file is checked by a header (magic, format version, length and checksum of what
// follows) and by every offset and count in it; anything that does not fit is ignored and the
// calendar is scanned again. Only files of kMinCachedSize or more are cached: smaller ones scan
// faster than a cache file is read.
namespace index_cache {

constexpr std::uint64_t kMinCachedSize = 256 * 1024;
// Cache files not written for this long are removed when another is written...
constexpr std::int64_t kUnusedDays = 30;
// ...and the oldest ones too while they take more than this together.
constexpr std::uint64_t kMaxTotalBytes = std::uint64_t{256} << 20;

// The folder of the cache files, and the cache file of the file `identity`.
std::filesystem::path folder();
std::filesystem::path fileFor(const FileIdentity& identity);

// The record kept for the file `identity` with `textSize` bytes of text, when a sound one is.
std::optional<IcsScanRecord> read(const FileIdentity& identity, std::size_t textSize);

// Keeps `record` for the file `identity`, written atomically, then (at most once a day) removes
// cache files unused for long or beyond the size limit: only files whose names the cache writes,
// in a folder it made (never through a link). Failing to write is harmless: the next run scans
// again.
void write(const FileIdentity& identity, std::size_t textSize, const IcsScanRecord& record);

// Removes the cache file of the file `identity`, once what it holds was found not to fit the file.
void forget(const FileIdentity& identity);

// Whether `span`, the text a cache file places a component `name` ("VEVENT", "VTIMEZONE") at,
// holds that one component: it begins with its BEGIN line, and its first END line (at the start
// of a line) ends the span. `before` is the byte before the span, none at the start of the text:
// a span starts a line.
bool holdsOneComponent(std::string_view span, std::optional<char> before, std::string_view name);

// The content of a cache file for `record`, and its reading back: none unless the header, the
// identity and the text size match and every part is sound.
std::string encode(const FileIdentity& identity, std::size_t textSize, const IcsScanRecord& record);
std::optional<IcsScanRecord> decode(std::string_view bytes, const FileIdentity& identity,
                                    std::size_t textSize);

// What encode() writes of `record` after the identity, and its reading back for a text of
// `textSize` bytes: none unless every part is sound.
std::string encodeParts(const IcsScanRecord& record);
std::optional<IcsScanRecord> decodeParts(std::string_view parts, std::size_t textSize);

// One small file of a folder as the folder's cache file keeps it. Its texts are views: into the
// cache file read, or into what the store and the file read keep while the cache is written.
struct FolderMember {
    std::string_view name;  // in the folder
    FileIdentity identity;
    std::size_t textSize = 0;  // the file without its byte order mark
    // Its zones: `zoneCount` numbers from `firstZone` on in the record's zoneNumbers, each the
    // place of a zone's text in zoneTexts, one for each zone of its record.
    std::uint32_t firstZone = 0, zoneCount = 0;
    // Where its events can have occurrences, so that a range it does not reach leaves it unread
    // without a look at its record...
    IcsEventIndex::Reach reach;
    // ...unless it has something to tell whatever the range: events the scan could not place,
    // problems of its own or of a zone.
    bool readAlways = false;
    std::string_view parts;  // the record, as encodeParts() writes it
};
// What the cache keeps of a folder of small files: every file read, in the order of their names,
// and each distinct zone text once (a folder of one file per event repeats the same zones in
// every file).
struct FolderRecord {
    std::vector<std::string_view> zoneTexts;
    std::vector<std::uint32_t> zoneNumbers;
    std::vector<FolderMember> members;
    FileBuffer source;  // the cache file the views of a record read by readFolder() are into
};

// The cache file of the folder `folderIdentity` (its device and inode count), named like those
// of files but ending in ".dir".
std::filesystem::path fileForFolder(const FileIdentity& folderIdentity);

// The record kept for the folder `folderIdentity`, when a sound one is; each member must still
// be checked against its file.
std::optional<FolderRecord> readFolder(const FileIdentity& folderIdentity);

// Keeps `record` for the folder, written atomically, then prunes as write() does.
void writeFolder(const FileIdentity& folderIdentity, const FolderRecord& record);

// The content of a folder's cache file, and its reading back: none unless the header and the
// folder match and every member is sound (each member's parts are checked when decoded). The
// record read back holds views into `bytes`.
std::string encodeFolder(const FileIdentity& folderIdentity, const FolderRecord& record);
std::optional<FolderRecord> decodeFolder(std::string_view bytes,
                                         const FileIdentity& folderIdentity);

// The content of a cache file for the file `identity` with `textSize` bytes of text that holds
// `parts` (what encode() writes after the identity) under a sound header: lets a fuzzer reach
// past the checksum and the identity.
std::string sealed(const FileIdentity& identity, std::size_t textSize, std::string_view parts);

}  // namespace index_cache
}  // namespace dorvane::ics
