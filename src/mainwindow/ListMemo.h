#pragma once

#include <QFont>
#include <cstdint>
#include <memory>
#include <vector>

#include "calendar/CalendarStore.h"
#include "calendar/DRVEventProcessor.h"

namespace dorvane {

class SettingsStore;

// The last list the window made: what it was made of and what processing gave. A list asked
// again of the same events with the same settings (a calendar unticked and ticked again, a
// calendar file rewritten with nothing changed in the range) gives the same records, so they are
// taken from here instead of being made again. Used on the worker only.
class ListMemo {
public:
    // Everything a list depends on.
    struct Inputs {
        std::vector<StoreEvent> events;  // as the stores answered them
        std::shared_ptr<const SettingsStore> settings;
        QFont font;                // the output view's
        unsigned environment = 0;  // environmentGeneration(): the user's locale and zone
    };

    // Whether the list remembered was made of inputs equal to `inputs`.
    bool holds(const Inputs& inputs) const;
    // Remembers that the list numbered `made` was made of `inputs` and gave `processed`.
    void remember(std::uint64_t made, Inputs inputs, const DRVProcessedEvents& processed);
    // The number of the list remembered; 0 when none is.
    std::uint64_t made() const { return m_made; }
    // What the list remembered gave: the same records (which no one changes once made) and new
    // location tallies (the window ticks its own).
    DRVProcessedEvents processed() const;

private:
    std::uint64_t m_made = 0;
    Inputs m_inputs;
    DRVProcessedEvents m_processed;
};

}  // namespace dorvane
