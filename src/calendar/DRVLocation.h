#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dorvane {

// One row of the location table: a location text, how many entries carry it, and a tick box.
class DRVLocation {
public:
    // A tally of one entry at `location`, ticked.
    explicit DRVLocation(std::string location);

    // Counts one more entry.
    void increaseLocationCount();
    // Unticks a ticked tally and ticks any other.
    void swapBoxStatus();
    // Sets the tick box to `box` (0 or 1).
    void setBox(std::uint8_t box);

    // The location text, equal to the evLocation of the entries it counts.
    const std::string& location() const { return m_location; }
    // 1 when ticked, else 0.
    std::uint8_t box() const { return m_box; }
    // The number of entries counted.
    std::int64_t lCount() const { return m_lCount; }

private:
    std::uint8_t m_box = 1;
    std::string m_location;
    std::int64_t m_lCount = 1;
};

// The tallies of one run, shared between the lists that show them.
using DRVLocationList = std::vector<std::shared_ptr<DRVLocation>>;

}  // namespace dorvane
