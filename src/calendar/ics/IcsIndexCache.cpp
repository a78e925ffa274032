#include "calendar/ics/IcsIndexCache.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "platform/AtomicFile.h"
#include "platform/Environment.h"

// A cache file: the header (magic, format version, length of the body, checksum of the body),
// then the body: the identity of the calendar file and the size of its text, the counts of each
// part, then the parts. Numbers are little-endian, texts a 32-bit length and their bytes.
namespace dorvane::ics::index_cache {
namespace {

constexpr char kMagic[8] = {'D', 'R', 'V', 'S', 'C', 'A', 'N', '\n'};
// Raise on any change of what a body holds or of what the scan finds.
constexpr std::uint32_t kVersion = 8;
constexpr std::size_t kHeaderSize = sizeof kMagic + 4 + 8 + 8;
constexpr std::size_t kMaxCacheFileSize = std::size_t{256} << 20;

// The number of type `Number` stored little-endian at `at`.
template <typename Number>
Number load(const char* at) {
    std::make_unsigned_t<Number> raw = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&raw, at, sizeof(Number));
    } else {
        for (std::size_t i = sizeof(Number); i-- > 0;)
            raw = static_cast<decltype(raw)>(raw << 8 | static_cast<unsigned char>(at[i]));
    }
    return static_cast<Number>(raw);
}

// A 64-bit checksum of `bytes`, eight at a time: it catches a torn or damaged file, not a forger.
std::uint64_t checksum(std::string_view bytes) {
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ bytes.size();
    std::size_t at = 0;
    auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 32;
    };
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    return hash;
}

// Writes numbers and texts in the cache's encoding to `out`; a counting writer only counts the
// bytes it would write, so that the text can be made at its final size at once.
class Writer {
public:
    Writer() = default;
    static Writer counting() {
        Writer w;
        w.m_counting = true;
        return w;
    }

    template <typename Number>
    void number(Number value) {
        static_assert(std::is_integral_v<Number>);
        if (m_counting) {
            m_counted += sizeof(Number);
            return;
        }
        char bytes[sizeof(Number)];
        auto raw = static_cast<std::make_unsigned_t<Number>>(value);
        for (std::size_t i = 0; i < sizeof(Number); ++i) {
            bytes[i] = static_cast<char>(raw & 0xff);
            raw = static_cast<decltype(raw)>(raw >> 8);
        }
        out.append(bytes, sizeof(Number));
    }
    void text(std::string_view value) {
        number(static_cast<std::uint32_t>(value.size()));
        bytes(value);
    }
    // `value` as it is, without its length.
    void bytes(std::string_view value) {
        if (m_counting)
            m_counted += value.size();
        else
            out.append(value);
    }
    // The bytes written, or counted.
    std::size_t size() const { return m_counting ? m_counted : out.size(); }
    std::string out;

private:
    bool m_counting = false;
    std::size_t m_counted = 0;
};

// Reads a body front to back; any read past its end or of a value out of bounds makes it fail,
// after which every read gives zero.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    template <typename Number>
    Number number() {
        if (m_failed || m_bytes.size() < sizeof(Number)) return fail<Number>();
        const auto value = load<Number>(m_bytes.data());
        m_bytes.remove_prefix(sizeof(Number));
        return value;
    }
    std::string text() { return std::string(view()); }
    // A text as a view into the bytes read.
    std::string_view view() {
        const auto size = number<std::uint32_t>();
        if (m_failed || size > m_bytes.size()) return fail<std::string_view>();
        const std::string_view value = m_bytes.substr(0, size);
        m_bytes.remove_prefix(size);
        return value;
    }
    // A count of items of at least `itemBytes` bytes each, failing unless that many can follow.
    std::size_t count(std::size_t itemBytes) {
        const auto value = number<std::uint32_t>();
        if (value > m_bytes.size() / itemBytes) return fail<std::size_t>();
        return value;
    }
    // A count of items of exactly `itemBytes` bytes each and the bytes of all of them, taken
    // at once; fails unless that many follow.
    std::string_view block(std::size_t itemBytes, std::size_t& items) {
        items = count(itemBytes);
        const std::string_view bytes = m_bytes.substr(0, items * itemBytes);
        m_bytes.remove_prefix(bytes.size());
        return bytes;
    }
    // Fails unless `ok`.
    void require(bool ok) {
        if (!ok) fail<int>();
    }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_bytes.empty(); }

private:
    template <typename T>
    T fail() {
        m_failed = true;
        m_bytes = {};
        return T{};
    }
    std::string_view m_bytes;
    bool m_failed = false;
};

void writeIdentity(Writer& w, const FileIdentity& identity, std::size_t textSize) {
    w.number(identity.device);
    w.number(identity.inode);
    w.number(identity.size);
    w.number(identity.modifiedNanoseconds);
    w.number(identity.changedNanoseconds);
    w.number(static_cast<std::uint64_t>(textSize));
}

// The identity and text size that writeIdentity() wrote.
void readIdentity(Reader& r, FileIdentity& identity, std::uint64_t& textSize) {
    identity.device = r.number<std::uint64_t>();
    identity.inode = r.number<std::uint64_t>();
    identity.size = r.number<std::uint64_t>();
    identity.modifiedNanoseconds = r.number<std::int64_t>();
    identity.changedNanoseconds = r.number<std::int64_t>();
    textSize = r.number<std::uint64_t>();
}

// Writes over the first kHeaderSize bytes of `file` the header of `magic`, the format version,
// and the length and checksum of the body that follows them.
void putHeader(const char (&magic)[8], std::string& file) {
    const std::string_view body = std::string_view(file).substr(kHeaderSize);
    Writer header;
    header.out.append(magic, sizeof magic);
    header.number(kVersion);
    header.number(static_cast<std::uint64_t>(body.size()));
    header.number(checksum(body));
    file.replace(0, kHeaderSize, header.out);
}

// A cache file of `magic` whose body `write(Writer&)` writes: counted first, so that the text is
// made at its final size, with no copy of the body besides.
template <typename Write>
std::string sealedWith(const char (&magic)[8], const Write& write) {
    Writer counter = Writer::counting();
    write(counter);
    Writer w;
    w.out.reserve(kHeaderSize + counter.size());
    w.out.resize(kHeaderSize);
    write(w);
    putHeader(magic, w.out);
    return std::move(w.out);
}

// The body of the cache file `bytes` when its header is sound and of `magic`.
std::optional<std::string_view> bodyUnder(const char (&magic)[8], std::string_view bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        return std::nullopt;
    Reader header(bytes.substr(sizeof magic, kHeaderSize - sizeof magic));
    const auto version = header.number<std::uint32_t>();
    const auto bodySize = header.number<std::uint64_t>();
    const auto sum = header.number<std::uint64_t>();
    const std::string_view body = bytes.substr(kHeaderSize);
    if (version != kVersion || bodySize != body.size() || sum != checksum(body))
        return std::nullopt;
    return body;
}

std::string fileName(const FileIdentity& identity) {
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx.idx",
                  static_cast<unsigned long long>(identity.device),
                  static_cast<unsigned long long>(identity.inode));
    return name;
}

// What marks a folder the cache made (the usual tag of cache folders, so that backup tools can
// skip it), and when it was last pruned.
constexpr const char* kTagName = "CACHEDIR.TAG";
constexpr const char* kTagText =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# The index cache of Dorvane's calendar reader: it may be deleted at any time.\n";
constexpr const char* kPrunedName = ".pruned";
constexpr auto kPruneEvery = std::chrono::hours(24);

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether `name` is one the cache writes: "<hex>-<hex>.idx" or ".dir", or the temporary file of
// one that a writer left.
bool isCacheName(std::string_view name) {
    if (const auto temporary = name.find(".tmp-"); temporary != std::string_view::npos)
        name = name.substr(0, temporary);
    if (!name.ends_with(".idx") && !name.ends_with(".dir")) return false;
    name.remove_suffix(4);
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != dash && !isHex(name[i])) return false;
    }
    return true;
}

bool isPlainFolder(const std::filesystem::path& where) {
    std::error_code error;
    return std::filesystem::symlink_status(where, error).type() ==
           std::filesystem::file_type::directory;
}

// Whether the cache made `where`: a folder (not a link to one) holding its tag. A folder without
// the tag that holds nothing but cache files (as an earlier version left it) gets the tag.
bool isOwnFolder(const std::filesystem::path& where) {
    namespace fs = std::filesystem;
    if (!isPlainFolder(where)) return false;
    std::error_code error;
    if (fs::symlink_status(where / kTagName, error).type() == fs::file_type::regular) return true;
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isCacheName(name) && name != kPrunedName) return false;
    }
    return !error && writeFileAtomically(where / kTagName, kTagText, 0644).empty();
}

// Removes cache files unused for kUnusedDays, then the oldest while all together are larger than
// kMaxTotalBytes; also temporary files a crashed writer left. Only files whose names the cache
// writes are touched, never a link, and at most once every kPruneEvery, so that a run that
// writes the cache does not pay for a large folder each time.
void prune(const std::filesystem::path& where) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    const fs::path stamp = where / kPrunedName;
    const auto pruned = fs::last_write_time(stamp, error);
    if (!error && now - pruned < kPruneEvery && pruned <= now) return;
    if (!isOwnFolder(where) || !writeFileAtomically(stamp, "", 0644).empty()) return;
    struct Entry {
        fs::path path;
        fs::file_time_type written;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    const auto unused = std::chrono::hours(24 * kUnusedDays);
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        const std::string name = it->path().filename().string();
        if (!isCacheName(name) || !it->is_regular_file(entryError) || it->is_symlink(entryError))
            continue;
        const fs::file_time_type written = it->last_write_time(entryError);
        const std::uintmax_t size = it->file_size(entryError);
        if (entryError) continue;
        const bool temporary = name.find(".tmp-") != std::string::npos;
        if (now - written > (temporary ? std::chrono::hours(1) : unused)) {
            fs::remove(it->path(), entryError);
            continue;
        }
        entries.push_back({it->path(), written, size});
    }
    std::uintmax_t total = 0;
    for (const Entry& e : entries) total += e.size;
    if (total <= kMaxTotalBytes) return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.written < b.written; });
    for (const Entry& e : entries) {
        if (total <= kMaxTotalBytes) break;
        std::error_code entryError;
        if (fs::remove(e.path, entryError)) total -= e.size;
    }
}

// Writes the cache file `file` with the text `content()` gives, atomically, then prunes. A folder
// made now is the cache's own; a link in its place is never written through.
template <typename Content>
void keepCacheFile(const std::filesystem::path& file, const Content& content) {
    const std::filesystem::path where = folder();
    std::error_code error;
    if (std::filesystem::create_directories(where, error) && !error)
        writeFileAtomically(where / kTagName, kTagText, 0644);
    if (error || !isPlainFolder(where)) return;
    const std::string text = content();
    if (text.size() > kMaxCacheFileSize || !writeFileAtomically(file, text).empty()) return;
    prune(where);
}

}  // namespace

std::filesystem::path folder() {
    return xdgBaseFolder("XDG_CACHE_HOME", ".cache") / "dorvane" / "index";
}

std::filesystem::path fileFor(const FileIdentity& identity) {
    return folder() / fileName(identity);
}

std::string sealed(const FileIdentity& identity, std::size_t textSize, std::string_view parts) {
    return sealedWith(kMagic, [&](Writer& w) {
        writeIdentity(w, identity, textSize);
        w.bytes(parts);
    });
}

namespace {

void writeProblems(Writer& w, const std::vector<SourceProblem>& problems) {
    w.number(static_cast<std::uint32_t>(problems.size()));
    for (const SourceProblem& p : problems) {
        w.number(static_cast<std::int32_t>(p.line));
        w.text(p.message);
    }
}

std::vector<SourceProblem> readProblems(Reader& r) {
    std::vector<SourceProblem> problems(r.count(8));
    for (SourceProblem& p : problems) {
        p.line = r.number<std::int32_t>();
        p.message = r.text();
    }
    return problems;
}

// The sizes of the fixed-size items.
constexpr std::size_t kEventBytes = 20;
constexpr std::size_t kShortEntryBytes = 16;
constexpr std::size_t kWideEntryBytes = 30;

// Writes `record` as encodeParts() gives it.
void writeParts(Writer& w, const IcsScanRecord& record) {
    w.number(static_cast<std::uint32_t>(record.calendars.size()));
    for (const IcsScanner::Calendar& c : record.calendars) {
        w.number(static_cast<std::int32_t>(c.line));
        w.text(c.header);
    }
    writeProblems(w, record.problems);
    w.number(static_cast<std::uint8_t>(record.calendarName.has_value()));
    w.text(record.calendarName.value_or(std::string()));
    writeProblems(w, record.calendarProblems);
    w.number(static_cast<std::uint32_t>(record.zones.size()));
    for (const IcsScanRecord::Zone& z : record.zones) {
        w.number(z.begin);
        w.number(z.end);
        w.number(z.line);
        w.number(z.calendar);
    }
    w.number(static_cast<std::uint32_t>(record.events.size()));
    for (const IcsScanRecord::Event& e : record.events) {
        w.number(e.begin);
        w.number(e.end);
        w.number(e.line);
        w.number(e.calendar);
        w.number(e.overrides);
    }
    w.number(static_cast<std::uint32_t>(record.unplaced.size()));
    for (const std::uint32_t event : record.unplaced) w.number(event);
    w.number(static_cast<std::uint32_t>(record.overrides.size()));
    for (const IcsScanRecord::Override& o : record.overrides) {
        w.text(o.uid);
        w.text(o.recurrenceId);
        w.text(o.tzid);
        w.number(o.calendar);
    }
    w.number(static_cast<std::uint32_t>(record.index.shortEntries().size()));
    for (const IcsEventIndex::ShortEntry& e : record.index.shortEntries()) {
        w.number(e.first);
        w.number(e.length);
        w.number(e.item);
    }
    w.number(static_cast<std::uint32_t>(record.index.wideEntries().size()));
    for (const IcsEventIndex::WideEntry& e : record.index.wideEntries()) {
        w.number(e.first);
        w.number(e.last);
        w.number(e.item);
        w.number(e.yearly.month);
        w.number(e.yearly.day);
        w.number(e.yearly.secondOfDay);
        w.number(e.yearly.length);
    }
}

}  // namespace

std::string encodeParts(const IcsScanRecord& record) {
    Writer counter = Writer::counting();
    writeParts(counter, record);
    Writer w;
    w.out.reserve(counter.size());
    writeParts(w, record);
    return std::move(w.out);
}

// Made at its final size: a large calendar's record is megabytes.
std::string encode(const FileIdentity& identity, std::size_t textSize,
                   const IcsScanRecord& record) {
    return sealedWith(kMagic, [&](Writer& w) {
        writeIdentity(w, identity, textSize);
        writeParts(w, record);
    });
}

namespace {

// The record that `r` holds from here to its end, checked against a text of `textSize` bytes.
std::optional<IcsScanRecord> readParts(Reader& r, std::size_t textSize);

}  // namespace

std::optional<IcsScanRecord> decode(std::string_view bytes, const FileIdentity& identity,
                                    std::size_t textSize) {
    const std::optional<std::string_view> body = bodyUnder(kMagic, bytes);
    if (!body) return std::nullopt;
    Reader r(*body);
    FileIdentity stored;
    std::uint64_t storedTextSize = 0;
    readIdentity(r, stored, storedTextSize);
    if (r.failed() || !(stored == identity) || storedTextSize != textSize) return std::nullopt;
    return readParts(r, textSize);
}

std::optional<IcsScanRecord> decodeParts(std::string_view parts, std::size_t textSize) {
    Reader r(parts);
    return readParts(r, textSize);
}

namespace {

std::optional<IcsScanRecord> readParts(Reader& r, std::size_t textSize) {
    IcsScanRecord record;
    auto within = [textSize](std::uint64_t begin, std::uint64_t end) {
        return begin <= end && end <= textSize;
    };
    record.calendars.resize(r.count(8));
    for (IcsScanner::Calendar& c : record.calendars) {
        c.line = r.number<std::int32_t>();
        c.header = r.text();
    }
    const std::size_t calendars = record.calendars.size();
    record.problems = readProblems(r);
    const auto named = r.number<std::uint8_t>();
    std::string name = r.text();
    r.require(named <= 1);
    if (named == 1) record.calendarName = std::move(name);
    record.calendarProblems = readProblems(r);
    record.zones.resize(r.count(24));
    for (IcsScanRecord::Zone& z : record.zones) {
        z.begin = r.number<std::uint64_t>();
        z.end = r.number<std::uint64_t>();
        z.line = r.number<std::int32_t>();
        z.calendar = r.number<std::uint32_t>();
        r.require(within(z.begin, z.end) && z.calendar < calendars);
    }
    // The large parts are taken in blocks, each checked item by item.
    std::size_t count = 0;
    std::string_view block = r.block(kEventBytes, count);
    record.events.reserve(count);
    bool sound = true;
    std::uint64_t previousEnd = 0;  // events follow one another without overlapping
    for (std::size_t i = 0; i < count; ++i) {
        const char* at = block.data() + i * kEventBytes;
        const IcsScanRecord::Event& e = record.events.emplace_back(IcsScanRecord::Event{
            load<std::uint32_t>(at), load<std::uint32_t>(at + 4), load<std::int32_t>(at + 8),
            load<std::uint32_t>(at + 12), load<std::int32_t>(at + 16)});
        sound = sound && within(e.begin, e.end) && e.begin >= previousEnd && e.begin < e.end &&
                e.calendar < calendars && e.overrides >= -1;
        previousEnd = e.end;
    }
    const std::size_t events = count;
    record.unplaced.resize(r.count(4));
    std::int64_t previous = -1;  // in increasing order
    for (std::uint32_t& event : record.unplaced) {
        event = r.number<std::uint32_t>();
        r.require(event < events && event > previous);
        previous = event;
    }
    record.overrides.resize(r.count(16));
    for (IcsScanRecord::Override& o : record.overrides) {
        o.uid = r.text();
        o.recurrenceId = r.text();
        o.tzid = r.text();
        o.calendar = r.number<std::uint32_t>();
        r.require(o.calendar < calendars);
    }
    block = r.block(kShortEntryBytes, count);
    std::vector<IcsEventIndex::ShortEntry> shortEntries;
    shortEntries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* at = block.data() + i * kShortEntryBytes;
        shortEntries.push_back(
            {load<std::int64_t>(at), load<std::uint32_t>(at + 8), load<std::uint32_t>(at + 12)});
    }
    block = r.block(kWideEntryBytes, count);
    std::vector<IcsEventIndex::WideEntry> wideEntries;
    wideEntries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* at = block.data() + i * kWideEntryBytes;
        wideEntries.push_back({load<std::int64_t>(at),
                               load<std::int64_t>(at + 8),
                               load<std::uint32_t>(at + 16),
                               {load<std::uint8_t>(at + 20), load<std::uint8_t>(at + 21),
                                load<std::uint32_t>(at + 22), load<std::uint32_t>(at + 26)}});
    }
    if (!sound || r.failed() || !r.atEnd()) return std::nullopt;
    std::optional<IcsEventIndex> index =
        IcsEventIndex::sealedFrom(std::move(shortEntries), std::move(wideEntries), events);
    if (!index) return std::nullopt;
    record.index = std::move(*index);
    return record;
}

}  // namespace

std::optional<IcsScanRecord> read(const FileIdentity& identity, std::size_t textSize) {
    if (identity.size < kMinCachedSize) return std::nullopt;
    std::string error;
    const std::optional<FileBuffer> file =
        FileBuffer::read(fileFor(identity), kMaxCacheFileSize, error);
    if (!file) return std::nullopt;
    return decode(file->text(), identity, textSize);
}

void write(const FileIdentity& identity, std::size_t textSize, const IcsScanRecord& record) {
    if (identity.size < kMinCachedSize) return;
    keepCacheFile(fileFor(identity), [&] { return encode(identity, textSize, record); });
}

// Folders of small files: one cache file for the whole folder, holding each file's record under
// its name and identity, and every distinct zone text once.
namespace {

constexpr char kFolderMagic[8] = {'D', 'R', 'V', 'F', 'O', 'L', 'D', '\n'};

}  // namespace

std::filesystem::path fileForFolder(const FileIdentity& folderIdentity) {
    std::string name = fileName(folderIdentity);
    name.replace(name.size() - 4, 4, ".dir");
    return folder() / name;
}

std::string encodeFolder(const FileIdentity& folderIdentity, const FolderRecord& record) {
    return sealedWith(kFolderMagic, [&](Writer& w) {
        w.number(folderIdentity.device);
        w.number(folderIdentity.inode);
        w.number(static_cast<std::uint32_t>(record.zoneTexts.size()));
        for (const std::string_view zone : record.zoneTexts) w.text(zone);
        w.number(static_cast<std::uint32_t>(record.members.size()));
        for (const FolderMember& m : record.members) {
            w.text(m.name);
            writeIdentity(w, m.identity, m.textSize);
            w.number(m.reach.first);
            w.number(m.reach.last);
            w.number(m.reach.yearly.month);
            w.number(m.reach.yearly.day);
            w.number(m.reach.yearly.secondOfDay);
            w.number(m.reach.yearly.length);
            w.number(static_cast<std::uint8_t>(m.readAlways ? 1 : 0));
            w.number(m.zoneCount);
            for (std::uint32_t z = 0; z < m.zoneCount; ++z)
                w.number(record.zoneNumbers[m.firstZone + z]);
            w.text(m.parts);
        }
    });
}

std::optional<FolderRecord> decodeFolder(std::string_view bytes,
                                         const FileIdentity& folderIdentity) {
    const std::optional<std::string_view> body = bodyUnder(kFolderMagic, bytes);
    if (!body) return std::nullopt;
    Reader r(*body);
    const auto device = r.number<std::uint64_t>();
    const auto inode = r.number<std::uint64_t>();
    if (r.failed() || device != folderIdentity.device || inode != folderIdentity.inode)
        return std::nullopt;
    FolderRecord record;
    record.zoneTexts.resize(r.count(4));
    for (std::string_view& zone : record.zoneTexts) zone = r.view();
    // Each member: its name and parts (4 bytes each at least), identity (48), reach (26),
    // whether it is read always (1) and its zone count (4).
    record.members.resize(r.count(87));
    for (FolderMember& m : record.members) {
        m.name = r.view();
        std::uint64_t textSize = 0;
        readIdentity(r, m.identity, textSize);
        m.textSize = textSize;
        r.require(!m.name.empty() && textSize <= m.identity.size);
        m.reach.first = r.number<std::int64_t>();
        m.reach.last = r.number<std::int64_t>();
        m.reach.yearly.month = r.number<std::uint8_t>();
        m.reach.yearly.day = r.number<std::uint8_t>();
        m.reach.yearly.secondOfDay = r.number<std::uint32_t>();
        m.reach.yearly.length = r.number<std::uint32_t>();
        const auto readAlways = r.number<std::uint8_t>();
        r.require(m.reach.sound() && readAlways <= 1);
        m.readAlways = readAlways == 1;
        m.firstZone = static_cast<std::uint32_t>(record.zoneNumbers.size());
        m.zoneCount = static_cast<std::uint32_t>(r.count(4));
        for (std::uint32_t z = 0; z < m.zoneCount; ++z) {
            const auto zone = r.number<std::uint32_t>();
            r.require(zone < record.zoneTexts.size());
            record.zoneNumbers.push_back(zone);
        }
        m.parts = r.view();
    }
    if (r.failed() || !r.atEnd()) return std::nullopt;
    return record;
}

std::optional<FolderRecord> readFolder(const FileIdentity& folderIdentity) {
    std::string error;
    std::optional<FileBuffer> file =
        FileBuffer::read(fileForFolder(folderIdentity), kMaxCacheFileSize, error);
    if (!file) return std::nullopt;
    std::optional<FolderRecord> record = decodeFolder(file->text(), folderIdentity);
    // The views stay where they are: the buffer's memory moves with it.
    if (record) record->source = std::move(*file);
    return record;
}

void writeFolder(const FileIdentity& folderIdentity, const FolderRecord& record) {
    keepCacheFile(fileForFolder(folderIdentity),
                  [&] { return encodeFolder(folderIdentity, record); });
}

void forget(const FileIdentity& identity) {
    std::error_code error;
    if (isPlainFolder(folder())) std::filesystem::remove(fileFor(identity), error);
}

bool holdsOneComponent(std::string_view span, std::optional<char> before, std::string_view name) {
    if (before && *before != '\n') return false;
    auto startsLine = [&](std::size_t at, std::string_view word) {
        if (span.size() - at < word.size() + name.size()) return false;
        for (std::size_t i = 0; i < word.size() + name.size(); ++i) {
            const char wanted = i < word.size() ? word[i] : name[i - word.size()];
            if (std::toupper(static_cast<unsigned char>(span[at + i])) != wanted) return false;
        }
        const std::size_t after = at + word.size() + name.size();
        return after == span.size() || span[after] == '\r' || span[after] == '\n';
    };
    if (!startsLine(0, "BEGIN:")) return false;
    // The first END line of the component ends the span.
    for (std::size_t line = span.find('\n'); line != std::string_view::npos;
         line = span.find('\n', line + 1)) {
        if (!startsLine(line + 1, "END:")) continue;
        std::string_view rest = span.substr(line + 1 + 4 + name.size());
        return rest.empty() || rest == "\n" || rest == "\r\n";
    }
    return false;
}

}  // namespace dorvane::ics::index_cache
