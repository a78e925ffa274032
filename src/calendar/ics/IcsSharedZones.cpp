/*
 * Reads each distinct VTIMEZONE text once and shares the result while a caller holds it. The
 * registry keeps only weak references, so the last holder frees the zone through ~ReadZone(), and
 * a later sharedZone() with that text reads it again.
 */
#include "calendar/ics/IcsSharedZones.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "calendar/ics/IcsEventReader.h"
#include "calendar/ics/IcsZoneCoverage.h"

namespace dorvane::ics {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<const ReadZone>> zones;
    std::size_t sweepAt = 64;  // entries at which those no longer held are dropped

    void sweepLocked() {
        if (zones.size() < sweepAt) return;
        std::erase_if(zones, [](const auto& entry) { return entry.second.expired(); });
        // With 40 entries left, the next sweep comes at 80.
        sweepAt = std::max<std::size_t>(64, zones.size() * 2);
    }
};

Registry& registry() {
    static Registry* shared = new Registry;  // never destroyed: zones may outlive static objects
    return *shared;
}

}  // namespace

ReadZone::~ReadZone() {
    if (!zone) return;
    // Coverage is registered under the zone's address, which may be reused once freed, so it is
    // released first.
    releaseZoneCoverage(zone);
    icaltimezone_free(zone, 1);
}

std::shared_ptr<const ReadZone> sharedZone(std::string_view vtimezoneText) {
    Registry& shared = registry();
    // Held through the reading too, so callers with the same text wait and share one zone.
    std::lock_guard lock(shared.mutex);
    auto [entry, added] = shared.zones.try_emplace(std::string(vtimezoneText));
    if (!added) {
        if (std::shared_ptr<const ReadZone> known = entry->second.lock()) return known;
    }
    auto read = std::make_shared<ReadZone>();
    read->text = entry->first;
    read->zone = readZone(vtimezoneText, read->tzid, read->problem);
    if (read->zone) addZoneCoverage(read->zone);
    entry->second = read;
    shared.sweepLocked();
    return read;
}

}  // namespace dorvane::ics
