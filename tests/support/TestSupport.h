#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/SettingsStore.h"
#include "platform/TimePoint.h"

namespace dorvane::test {

// A file or folder under tests/data.
std::filesystem::path fixturePath(std::string_view name);

// The root of the source tree.
std::filesystem::path sourceDir();

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes `content` to `path`, creating its folders.
void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);

// Pins LC_ALL and TZ (and ICU's defaults) for its lifetime, then restores what was there.
// Fails the current test when ICU lacks the locale, rather than passing by accident.
class PinnedLocaleAndZone {
public:
    PinnedLocaleAndZone(std::string_view localeId, std::string_view zoneId);
    ~PinnedLocaleAndZone();
    PinnedLocaleAndZone(const PinnedLocaleAndZone&) = delete;
    PinnedLocaleAndZone& operator=(const PinnedLocaleAndZone&) = delete;

private:
    std::string m_oldLocale, m_oldZone;
    bool m_hadLocale = false, m_hadZone = false;
};

// A settings store of its own, in a fresh folder, with the registered defaults; writes stay in
// memory.
struct ScratchSettings {
    ScratchSettings();
    TemporaryFolder settingsFolder;
    SettingsStore settings{settingsFolder / "settings.json", SettingsStore::Mode::ReadOnly};
};

// A moment written as "2026-03-29T01:30:00Z" (or with an offset).
TimePoint at(std::string_view iso);

}  // namespace dorvane::test
