#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/IsoDateTime.h"
#include "platform/SmallFile.h"

namespace dorvane {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

enum class Kind { Integer, Text, Date, IntegerList, TextList };

Kind kindOf(const SettingValue& value) { return static_cast<Kind>(value.index()); }

json toJson(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TimePoint>) {
                return formatIsoDateTime(v);
            } else {
                return v;
            }
        },
        value);
}

// A decimal integer, optionally signed and surrounded by blanks; none for any other text.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A JSON number as a 64-bit integer: a fraction's integer part; none for a number out of range
// (a person may write 1e300 or 18446744073709551615), which reads as a value of the wrong type.
std::optional<std::int64_t> integerOf(const json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // -2^63 and 2^63 are exact doubles; everything in [-2^63, 2^63) truncates into range.
        const double number = std::trunc(value.get<double>());
        if (!(number >= -0x1p63 && number < 0x1p63)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<SettingValue> fromJson(const json& value, Kind kind) {
    switch (kind) {
        case Kind::Integer:
            if (auto number = integerOf(value)) return *number;
            return std::nullopt;
        case Kind::Text:
            if (value.is_string()) return value.get<std::string>();
            return std::nullopt;
        case Kind::Date:
            if (value.is_string()) {
                if (auto moment = parseIsoDateTime(value.get_ref<const std::string&>())) {
                    return *moment;
                }
            }
            return std::nullopt;
        case Kind::IntegerList: {
            if (!value.is_array()) return std::nullopt;
            IntegerList list;
            for (const auto& element : value) {
                const auto number = element.is_number_integer() ? integerOf(element) : std::nullopt;
                if (!number) return std::nullopt;
                list.push_back(*number);
            }
            return list;
        }
        case Kind::TextList: {
            if (!value.is_array()) return std::nullopt;
            TextList list;
            for (const auto& element : value) {
                if (!element.is_string()) return std::nullopt;
                list.push_back(element.get<std::string>());
            }
            return list;
        }
    }
    return std::nullopt;
}

// `value` as JSON text on one line, with U+FFFD for bytes that are not UTF-8 and every control
// character escaped: JSON escapes C0 controls, and DEL and the C1 controls are escaped here too.
std::string quotableJson(const json& value) {
    const std::string dumped = value.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string result;
    result.reserve(dumped.size());
    char escaped[8];
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const auto byte = static_cast<unsigned char>(dumped[i]);
        if (byte == 0x7F) {
            result += "\\u007f";
        } else if (byte == 0xC2 && i + 1 < dumped.size() &&
                   static_cast<unsigned char>(dumped[i + 1]) < 0xA0) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned char>(dumped[++i]));
            result += escaped;
        } else {
            result.push_back(dumped[i]);
        }
    }
    return result;
}

// The type a key without a registered default takes from its stored JSON value.
std::optional<Kind> inferKind(const json& value) {
    if (value.is_number()) return Kind::Integer;
    if (value.is_string()) return Kind::Text;
    if (value.is_array()) {
        if (!value.empty() && value.front().is_number_integer()) return Kind::IntegerList;
        return Kind::TextList;
    }
    return std::nullopt;
}

// The deepest nesting of arrays and objects a usable settings file may hold.
constexpr int kMaxNesting = 64;

// The largest settings file read. A real one holds a few kilobytes (a long list of calendar
// paths stays far below this); reading, parsing and writing back tens of megabytes at every
// change would stall the program for seconds.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

std::string errnoText() { return std::strerror(errno); }

// Renames `from` to `to` unless something is there already; false with errno set otherwise.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name too (a FIFO or
    // folder cannot always be linked, and then a plain rename of a checked name serves).
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
    if (errno == EEXIST) return false;
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves a settings file that cannot be used to a name of its own beside it
// ("settings.json.broken-20261217T093000Z", then "...-2" and on within the same second), so
// that no file moved aside earlier is replaced. The new name, or none with `error` set.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    const std::time_t now = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(clock::now()));
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const fs::path base = fs::path(file).concat(std::string(".broken-") + stamp);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        fs::path aside = base;
        if (attempt > 1) aside.concat("-" + std::to_string(attempt));
        if (renameWithoutReplacing(file, aside)) return aside;
        if (errno != EEXIST) {
            error = errnoText();
            return std::nullopt;
        }
    }
    error = "too many files moved aside within one second";
    return std::nullopt;
}

// Holds an exclusive advisory lock on a file beside the settings while it lives.
class FileLock {
public:
    explicit FileLock(const fs::path& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace

struct SettingsStore::Impl {
    fs::path file;
    Mode mode;
    ProblemHandler onProblem;
    json stored = json::object();
    // Set when the file could not be read: writes then stay in memory, so it is never replaced.
    bool memoryOnly = false;
    std::map<std::string, SettingValue, std::less<>> defaults;
    std::map<std::string, IntegerRange, std::less<>> ranges;
    std::uint64_t changes = 0;

    bool inRange(std::string_view key, std::int64_t value) const {
        const auto it = ranges.find(key);
        return it == ranges.end() || (value >= it->second.first && value <= it->second.second);
    }

    void report(const std::string& message) const {
        if (onProblem) {
            onProblem(message);
        } else {
            std::cerr << "dorvane: " << message << '\n';
        }
    }

    fs::path lockPath() const { return fs::path(file).concat(".lock"); }

    void loadAtStart() {
        std::optional<json> content = readFile();
        memoryOnly = !content;
        stored = content ? std::move(*content) : json::object();
    }

    // Reads the file as it is on disk. A missing file is an empty store; a file that is not a
    // regular file, is far too large or is not a JSON object is reported and, in ReadWrite mode,
    // moved aside. None when the file is there but cannot be read (permissions, I/O): it must
    // then never be replaced, as its content is unknown.
    std::optional<json> readFile() const {
        SmallFile read = readSmallFile(file, kMaxFileSize);
        switch (read.outcome) {
            case SmallFile::Outcome::Read:
                break;
            case SmallFile::Outcome::Missing:
                return json::object();
            case SmallFile::Outcome::Unreadable:
                if (mode == Mode::ReadOnly) {
                    report("cannot read the settings file " + file.string() + " (" + read.problem +
                           "); using the defaults");
                } else {
                    report("cannot read the settings file " + file.string() + " (" + read.problem +
                           "); it is left as it is, and the settings of this run are kept in "
                           "memory only, not saved");
                }
                return std::nullopt;
            case SmallFile::Outcome::NotRegular:
            case SmallFile::Outcome::TooLarge:
                return unusable(read.problem);
        }
        try {
            // No setting nests deeper than a list in the object; far deeper nesting would make
            // every later write and copy of the file slow, huge (indentation grows with depth)
            // and deeply recursive, so such a file is not used.
            bool tooDeep = false;
            json parsed = json::parse(read.text, [&tooDeep](int depth, json::parse_event_t, json&) {
                if (depth > kMaxNesting) tooDeep = true;
                return !tooDeep;
            });
            if (tooDeep) {
                return unusable("it nests values more than " + std::to_string(kMaxNesting) +
                                " levels deep");
            }
            if (parsed.is_object()) return parsed;
            return unusable("it holds a JSON " + std::string(parsed.type_name()) +
                            ", not an object");
        } catch (const json::exception& error) {
            // A syntax error, or a number too large for a double (out_of_range, not parse_error).
            return unusable(std::string("it is not valid JSON (") + error.what() + ")");
        }
    }

    // Reports a settings file that cannot be used and, in ReadWrite mode, moves it aside; the
    // store starts from the defaults.
    json unusable(const std::string& problem) const {
        const std::string what =
            "the settings file " + file.string() + " cannot be used: " + problem;
        if (mode == Mode::ReadOnly) {
            report(what + "; using the defaults");
            return json::object();
        }
        std::string error;
        if (const auto aside = moveAside(file, error)) {
            report(what + "; it was moved to " + aside->string() + " and the defaults are used");
        } else {
            report(what + "; moving it aside failed (" + error + "); using the defaults");
        }
        return json::object();
    }

    // Writes `content` to the file atomically: the file is always either the old or the new
    // content.
    bool writeFile(const json& content) const {
        // Texts that are not UTF-8 (a calendar path may hold any bytes) cannot be written as
        // JSON: they are written with U+FFFD in place of the bad bytes rather than failing.
        const std::string data = content.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
        if (const std::string error = writeFileAtomically(file, data, 0600); !error.empty()) {
            report("cannot write the settings file " + file.string() + ": " + error);
            return false;
        }
        return true;
    }

    std::optional<Kind> expectedKind(std::string_view key, const json* value) const {
        if (auto it = defaults.find(key); it != defaults.end()) return kindOf(it->second);
        if (value) return inferKind(*value);
        return std::nullopt;
    }

    // The stored value of `key` read as `kind`; none when absent, of another type or, for a
    // number, outside its range.
    std::optional<SettingValue> storedAs(std::string_view key, Kind kind) const {
        const auto it = stored.find(key);
        if (it == stored.end()) return std::nullopt;
        auto value = fromJson(*it, kind);
        if (value && kind == Kind::Integer && !inRange(key, std::get<std::int64_t>(*value))) {
            return std::nullopt;
        }
        return value;
    }

    // A stored decimal text read as a number within its range; none for anything else.
    std::optional<std::int64_t> storedDecimal(std::string_view key) const {
        const auto text = storedAs(key, Kind::Text);
        if (!text) return std::nullopt;
        const auto number = parseDecimal(std::get<std::string>(*text));
        if (!number || !inRange(key, *number)) return std::nullopt;
        return number;
    }

    std::optional<SettingValue> read(std::string_view key, Kind kind) const {
        if (auto value = storedAs(key, kind)) return value;
        if (auto it = defaults.find(key); it != defaults.end() && kindOf(it->second) == kind) {
            return it->second;
        }
        return std::nullopt;
    }
};

SettingsStore::SettingsStore(fs::path file, Mode mode, ProblemHandler onProblem)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->file = std::move(file);
    m_impl->mode = mode;
    m_impl->onProblem = std::move(onProblem);
    if (mode == Mode::ReadWrite) {
        std::error_code ec;
        if (!m_impl->file.parent_path().empty()) {
            fs::create_directories(m_impl->file.parent_path(), ec);
        }
        FileLock lock(m_impl->lockPath());
        removeStaleTemporaries(m_impl->file);
        m_impl->loadAtStart();
    } else {
        m_impl->loadAtStart();
    }
}

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::snapshot() const {
    auto copy = std::make_unique<Impl>(*m_impl);
    copy->mode = Mode::ReadOnly;
    copy->onProblem = {};
    return std::unique_ptr<SettingsStore>(new SettingsStore(std::move(copy)));
}

bool SettingsStore::readsTheSameAs(const SettingsStore& other) const {
    return m_impl->stored == other.m_impl->stored && m_impl->defaults == other.m_impl->defaults;
}

fs::path SettingsStore::defaultPath() {
    if (const std::string explicitPath = environmentValue("DORVANE_SETTINGS");
        !explicitPath.empty())
        return explicitPath;
    return xdgBaseFolder("XDG_CONFIG_HOME", ".config") / "dorvane" / "settings.json";
}

void SettingsStore::registerDefaults(const std::map<std::string, SettingValue>& defaults) {
    ++m_impl->changes;
    for (const auto& [key, value] : defaults) m_impl->defaults.insert_or_assign(key, value);
}

void SettingsStore::registerRanges(const std::map<std::string, IntegerRange>& ranges) {
    ++m_impl->changes;
    for (const auto& [key, range] : ranges) m_impl->ranges.insert_or_assign(key, range);
}

std::optional<SettingsStore::IntegerRange> SettingsStore::rangeForKey(std::string_view key) const {
    const auto it = m_impl->ranges.find(key);
    if (it == m_impl->ranges.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> SettingsStore::writtenValue(std::string_view key) const {
    const auto it = m_impl->stored.find(key);
    if (it == m_impl->stored.end()) return std::nullopt;
    return quotableJson(*it);
}

bool SettingsStore::ignoresWrittenValue(std::string_view key) const {
    const auto it = m_impl->defaults.find(key);
    if (it == m_impl->defaults.end() || !m_impl->stored.contains(key)) return false;
    const Kind kind = kindOf(it->second);
    if (m_impl->storedAs(key, kind)) return false;
    // A number written as a decimal text is read as the number.
    return !(kind == Kind::Integer && m_impl->storedDecimal(key));
}

std::optional<SettingValue> SettingsStore::objectForKey(std::string_view key) const {
    const auto it = m_impl->stored.find(key);
    const json* storedValue = it == m_impl->stored.end() ? nullptr : &*it;
    const auto kind = m_impl->expectedKind(key, storedValue);
    if (!kind) return std::nullopt;
    return m_impl->read(key, *kind);
}

std::int64_t SettingsStore::integerForKey(std::string_view key) const {
    if (auto value = m_impl->storedAs(key, Kind::Integer)) return std::get<std::int64_t>(*value);
    if (auto number = m_impl->storedDecimal(key)) return *number;
    if (auto it = m_impl->defaults.find(key); it != m_impl->defaults.end()) {
        if (auto* number = std::get_if<std::int64_t>(&it->second)) return *number;
        if (auto* text = std::get_if<std::string>(&it->second)) {
            return parseDecimal(*text).value_or(0);
        }
    }
    return 0;
}

std::optional<std::string> SettingsStore::stringForKey(std::string_view key) const {
    if (auto value = m_impl->read(key, Kind::Text)) return std::get<std::string>(*value);
    return std::nullopt;
}

std::optional<TimePoint> SettingsStore::dateForKey(std::string_view key) const {
    if (auto value = m_impl->read(key, Kind::Date)) return std::get<TimePoint>(*value);
    return std::nullopt;
}

IntegerList SettingsStore::integerArrayForKey(std::string_view key) const {
    if (auto value = m_impl->read(key, Kind::IntegerList)) return std::get<IntegerList>(*value);
    return {};
}

TextList SettingsStore::stringArrayForKey(std::string_view key) const {
    if (auto value = m_impl->read(key, Kind::TextList)) return std::get<TextList>(*value);
    return {};
}

void SettingsStore::setObject(const SettingValue& value, std::string_view key) {
    setObjects({{std::string(key), value}});
}

void SettingsStore::setObjects(const std::map<std::string, SettingValue>& values) {
    ++m_impl->changes;
    if (m_impl->mode == Mode::ReadOnly || m_impl->memoryOnly) {
        for (const auto& [key, value] : values) m_impl->stored[key] = toJson(value);
        return;
    }
    FileLock lock(m_impl->lockPath());
    // Merge into the file as it is now, so writes of another running instance are kept.
    std::optional<json> current = m_impl->readFile();
    if (!current) {
        // The file became unreadable: it is left alone from now on.
        m_impl->memoryOnly = true;
        for (const auto& [key, value] : values) m_impl->stored[key] = toJson(value);
        return;
    }
    for (const auto& [key, value] : values) (*current)[key] = toJson(value);
    m_impl->writeFile(*current);
    m_impl->stored = std::move(*current);
}

void SettingsStore::setInteger(std::int64_t value, std::string_view key) {
    setObject(SettingValue{value}, key);
}

const fs::path& SettingsStore::file() const { return m_impl->file; }

std::uint64_t SettingsStore::changeCount() const { return m_impl->changes; }

}  // namespace dorvane
