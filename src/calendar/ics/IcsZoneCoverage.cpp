/*
 * Decides whether a zone's own definition or the matching system zone answers for an instant.
 * addZoneCoverage() looks up the system zone and dates the definition's changes with
 * definitionSpanOf(); zoneHolding() then sends instants outside that span to the system zone. The
 * registry is shared by all threads under a lock, and its generation number tells each thread when
 * its remembered answer is stale. Holders are counted, so each addZoneCoverage() needs one
 * releaseZoneCoverage(), made before the zone is freed.
 */
#include "calendar/ics/IcsZoneCoverage.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "calendar/ics/IcsWallClock.h"
#include "platform/TimeAndLocale.h"

namespace dorvane::ics {
namespace {

// The most occurrences of a counted observance rule walked to find its last change; a rule
// counting more is read as repeating without end.
constexpr int kMaxCountedChanges = 10000;

// Without a `system` zone the span is left unset and never consulted: the zone then answers for
// every instant.
struct Coverage {
    icaltimezone* system = nullptr;
    ZoneDefinitionSpan span;
    int holders = 0;
};

std::shared_mutex registryMutex;
std::unordered_map<const icaltimezone*, Coverage> registry;
// Counts the changes of the registry, so each thread's last answer can be reused until then.
std::atomic<unsigned> registryGeneration{0};

// The system's zone that `zone` stands for: by its TZID, the location it names or the Windows
// zone name it bears; none when the system knows none of them, or it is that zone itself.
icaltimezone* systemZoneFor(icaltimezone* zone) {
    auto known = [](const char* name) -> icaltimezone* {
        if (!name || !*name) return nullptr;
        if (icaltimezone* found = icaltimezone_get_builtin_timezone(name)) return found;
        if (icaltimezone* found = icaltimezone_get_builtin_timezone_from_tzid(name)) return found;
        if (const std::optional<std::string> id = zoneIdOfWindowsName(name))
            return icaltimezone_get_builtin_timezone(id->c_str());
        return nullptr;
    };
    icaltimezone* system = known(icaltimezone_get_tzid(zone));
    if (!system) system = known(icaltimezone_get_location(zone));
    return system == zone ? nullptr : system;
}

}  // namespace

ZoneDefinitionSpan definitionSpanOf(icalcomponent* definition) {
    ZoneDefinitionSpan span;
    // The span starts inverted, so the first date sets both ends. When nothing is dated it stays
    // inverted, and zoneHolding() turns to the system zone.
    span.first = std::numeric_limits<std::int64_t>::max();
    span.last = std::numeric_limits<std::int64_t>::min();
    for (icalcomponent* observance =
             icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT);
         observance;
         observance = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(observance);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
        icalproperty* start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
        icalproperty* from =
            icalcomponent_get_first_property(observance, ICAL_TZOFFSETFROM_PROPERTY);
        if (!start || !from) continue;
        const int offsetFrom = icalproperty_get_tzoffsetfrom(from);
        // A change is dated on the wall clock of the offset it leaves.
        auto utcOf = [offsetFrom](const icaltimetype& t) {
            // With a DTSTART of 02:00 and a TZOFFSETFROM of +0100, the change falls at 7200 - 3600
            // seconds, 01:00 UTC. A time already in UTC, as UNTIL usually is, must not be shifted
            // again.
            return icaltime_is_utc(t) ? wallSeconds(t) : wallSeconds(t) - offsetFrom;
        };
        auto dated = [&span](std::int64_t utc) {
            span.first = std::min(span.first, utc);
            span.last = std::max(span.last, utc);
        };
        const icaltimetype begins = icalproperty_get_dtstart(start);
        if (icaltime_is_null_time(begins)) continue;
        dated(utcOf(begins));
        for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(observance, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype date = icalproperty_get_rdate(p);
            // An RDATE may hold a period instead of a time; its start is then the change.
            const icaltimetype t = icaltime_is_null_time(date.time) ? date.period.start : date.time;
            if (!icaltime_is_null_time(t)) dated(utcOf(t));
        }
        for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (!icaltime_is_null_time(rule.until)) {
                // UNTIL bounds a rule by itself, but COUNT gives no date, so the rule is walked:
                // yearly from 2020-03-29 with COUNT=3 ends on 2022-03-29.
                dated(utcOf(rule.until));
            } else if (rule.count > 0 && rule.count <= kMaxCountedChanges) {
                icaltimetype wall = begins;
                // Without a zone the walk yields plain wall-clock times, which utcOf() shifts by
                // the offset.
                wall.zone = nullptr;
                if (icalrecur_iterator* walk = icalrecur_iterator_new(rule, wall)) {
                    for (icaltimetype t = icalrecur_iterator_next(walk); !icaltime_is_null_time(t);
                         t = icalrecur_iterator_next(walk))
                        dated(utcOf(t));
                    icalrecur_iterator_free(walk);
                }
            } else {
                span.endless = true;
            }
        }
    }
    // libical keeps its last error after the call that raised it; one met here must not be taken
    // for a later call's.
    icalerror_clear_errno();
    return span;
}

void addZoneCoverage(icaltimezone* zone) {
    if (!zone) return;
    {
        std::unique_lock lock(registryMutex);
        if (auto found = registry.find(zone); found != registry.end()) {
            ++found->second.holders;
            return;
        }
    }
    // Worked out without the lock, so lookups in other threads need not wait. Another thread may
    // register the same zone meanwhile; try_emplace() then keeps its entry and only the holder is
    // counted.
    Coverage coverage;
    coverage.holders = 1;
    coverage.system = systemZoneFor(zone);
    if (coverage.system) {
        if (icalcomponent* definition = icaltimezone_get_component(zone))
            coverage.span = definitionSpanOf(definition);
    }
    std::unique_lock lock(registryMutex);
    auto [entry, added] = registry.try_emplace(zone, coverage);
    if (!added) ++entry->second.holders;
    ++registryGeneration;
}

void releaseZoneCoverage(icaltimezone* zone) {
    std::unique_lock lock(registryMutex);
    auto found = registry.find(zone);
    // A zone that was never registered is ignored, and one with other holders keeps its entry.
    if (found == registry.end() || --found->second.holders > 0) return;
    registry.erase(found);
    // A new zone may get the same address, so threads that remember this one must look again.
    ++registryGeneration;
}

icaltimezone* zoneHolding(icaltimezone* zone, std::int64_t utc) {
    // Most times in a run are read in one zone after another: the last answer is kept.
    thread_local const icaltimezone* lastZone = nullptr;
    thread_local unsigned lastGeneration = 0;
    thread_local std::optional<Coverage> lastCoverage;
    // Read before the lookup: if the registry changes in between, the answer is stored under the
    // older number and looked up again next time. Read afterwards, it could mark an old answer as
    // current.
    const unsigned generation = registryGeneration.load();
    if (zone != lastZone || generation != lastGeneration || !lastZone) {
        std::shared_lock lock(registryMutex);
        const auto found = registry.find(zone);
        lastCoverage.reset();
        // Copied, so it can be used after the lock is gone. Zones without a system counterpart
        // leave it empty, which is remembered as well.
        if (found != registry.end() && found->second.system) lastCoverage = found->second;
        lastZone = zone;
        lastGeneration = generation;
    }
    if (!lastCoverage) return zone;
    const ZoneDefinitionSpan& span = lastCoverage->span;
    // Both ends belong to the definition. With changes from 2020 to 2022, an instant in 2021 stays
    // with `zone` and one in 2023 goes to the system zone, unless a rule is endless; then only
    // instants before the first change do.
    if (utc < span.first || (!span.endless && utc > span.last)) return lastCoverage->system;
    return zone;
}

}  // namespace dorvane::ics
