/*
 * Keeps one location's tally and tick state; a new tally already counts the entry that caused it.
 */
#include "calendar/DRVLocation.h"

#include <utility>

namespace dorvane {

DRVLocation::DRVLocation(std::string location) : m_location(std::move(location)) {}

void DRVLocation::increaseLocationCount() { ++m_lCount; }

void DRVLocation::swapBoxStatus() { m_box = m_box == 1 ? 0 : 1; }

void DRVLocation::setBox(std::uint8_t box) { m_box = box; }

}  // namespace dorvane
