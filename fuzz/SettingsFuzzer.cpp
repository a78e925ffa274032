// Fuzzes the settings file reader: the input is the file's content. Every key the file holds
// and every registered key is read with every typed read, in both modes; then a write to a
// well-formed file must keep every other stored value as it read before.
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "platform/RegisteredDefaults.h"
#include "platform/SettingsStore.h"

using namespace dorvane;

namespace {

void readEverything(const SettingsStore& store, const std::set<std::string>& keys) {
    for (const std::string& key : keys) {
        (void)store.objectForKey(key);
        (void)store.integerForKey(key);
        (void)store.stringForKey(key);
        (void)store.dateForKey(key);
        (void)store.integerArrayForKey(key);
        (void)store.stringArrayForKey(key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::isolateEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::workFolder() / "settings";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "settings.json";
    fuzz::writeBytes(file, data, size);

    std::set<std::string> keys;
    for (const auto& [key, value] : registeredDefaults(TimePoint{})) keys.insert(key);
    const auto parsed = nlohmann::json::parse(data, data + size, nullptr, false);
    if (parsed.is_object()) {
        for (const auto& item : parsed.items()) keys.insert(item.key());
    }
    keys.insert("");

    auto quiet = [](const std::string&) {};
    {
        SettingsStore plain(file, SettingsStore::Mode::ReadOnly, quiet);
        readEverything(plain, keys);
        SettingsStore withDefaults(file, SettingsStore::Mode::ReadOnly, quiet);
        registerDefaults(withDefaults);
        readEverything(withDefaults, keys);
    }

    // Read-write: a broken file is moved aside; a good one keeps every other value on a write.
    // The defaults are registered at one fixed moment, so the two stores' date defaults agree.
    const auto defaults = registeredDefaults(TimePoint{});
    SettingsStore store(file, SettingsStore::Mode::ReadWrite, quiet);
    store.registerDefaults(defaults);
    readEverything(store, keys);
    std::vector<std::optional<SettingValue>> before;
    for (const std::string& key : keys) before.push_back(store.objectForKey(key));
    store.setInteger(7, "fuzzWrittenKey");
    SettingsStore reopened(file, SettingsStore::Mode::ReadWrite, quiet);
    reopened.registerDefaults(defaults);
    std::size_t index = 0;
    for (const std::string& key : keys) {
        if (key != "fuzzWrittenKey" && reopened.objectForKey(key) != before[index]) std::abort();
        ++index;
    }
    if (reopened.integerForKey("fuzzWrittenKey") != 7) std::abort();
    return 0;
}
