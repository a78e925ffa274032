#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/TimePoint.h"

namespace dorvane {

using IntegerList = std::vector<std::int64_t>;
using TextList = std::vector<std::string>;

// One setting: an integer, a text, a date-time, a list of integers or a list of texts.
// Colour data is kept as a text (see ColorData.h).
using SettingValue = std::variant<std::int64_t, std::string, TimePoint, IntegerList, TextList>;

// The per-user settings: registered defaults (memory only) under stored values (a JSON file).
//
// A read gives the stored value when it has the expected type, else the registered default, else
// nothing. The expected type of a key is that of its registered default; a key without one takes
// the type its stored JSON value shows. Every write is on disk, atomically, before it returns, and
// merges into the file as it is on disk then, so two processes writing different keys keep both.
class SettingsStore {
public:
    enum class Mode {
        ReadWrite,  // the application: writes go to the file; a broken file is moved aside
        ReadOnly,   // the command line: writes stay in memory; a broken file is left in place
    };
    using ProblemHandler = std::function<void(const std::string& message)>;

    // Opens the store kept in `file` (which need not exist yet). A file that is not a regular
    // file, is far larger than any settings file or is not a JSON object is reported through the
    // problem handler (stderr unless set) and, in ReadWrite mode, moved aside under a name no
    // other file has, so the store starts from the defaults. A file that is there but cannot be
    // read is reported and never replaced: the writes of this run then stay in memory. In
    // ReadWrite mode, temporary files that writers which have since died left behind are
    // removed.
    explicit SettingsStore(std::filesystem::path file, Mode mode = Mode::ReadWrite,
                           ProblemHandler onProblem = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // $DORVANE_SETTINGS, else $XDG_CONFIG_HOME/dorvane/settings.json, else
    // ~/.config/dorvane/settings.json.
    static std::filesystem::path defaultPath();

    // Adds `defaults` to the registered defaults, replacing earlier ones of the same keys.
    void registerDefaults(const std::map<std::string, SettingValue>& defaults);
    // The whole numbers each key of `ranges` may hold, first and last included: a stored number
    // outside them reads as the key's registered default, as a value of the wrong type does.
    using IntegerRange = std::pair<std::int64_t, std::int64_t>;
    void registerRanges(const std::map<std::string, IntegerRange>& ranges);
    std::optional<IntegerRange> rangeForKey(std::string_view key) const;

    // The value the file holds for `key` as written there (JSON, with every control character
    // escaped: fit to quote in a message); none when the file holds none.
    std::optional<std::string> writtenValue(std::string_view key) const;
    // Whether the file holds a value for `key` that reads do not use: one of another type than
    // the key's registered default (a text where a number belongs), or a number outside its
    // registered range. Reads give the default instead.
    bool ignoresWrittenValue(std::string_view key) const;

    // The stored value, else the registered default, else none.
    std::optional<SettingValue> objectForKey(std::string_view key) const;
    // A number's integer part, or a decimal text's integer; 0 for anything else or nothing.
    std::int64_t integerForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<TimePoint> dateForKey(std::string_view key) const;
    // Absent lists read as empty; lists keep the order they were written in.
    IntegerList integerArrayForKey(std::string_view key) const;
    TextList stringArrayForKey(std::string_view key) const;

    // Stores `value`; every later read returns it at once. A failed disk write is reported
    // through the problem handler and the value is kept for this run.
    void setObject(const SettingValue& value, std::string_view key);
    void setInteger(std::int64_t value, std::string_view key);
    // Stores every value of `values` with one write to disk: all of them or, when the disk write
    // fails, none on disk (each is still kept for this run).
    void setObjects(const std::map<std::string, SettingValue>& values);

    const std::filesystem::path& file() const;

    // A number that grows with every change made through this store (values set, defaults
    // registered): a reader may keep what it read for as long as the number stays the same.
    std::uint64_t changeCount() const;

    // A copy of the values and defaults as they are now, held in memory only: its writes never
    // reach the file. A worker thread reads its own copy while this store keeps changing.
    std::unique_ptr<SettingsStore> snapshot() const;
    // Whether every key reads the same here as in `other`: the same stored values and defaults.
    bool readsTheSameAs(const SettingsStore& other) const;

private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace dorvane
