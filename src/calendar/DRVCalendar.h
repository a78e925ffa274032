#pragma once

#include <cstdint>
#include <string>

#include "calendar/CalendarStore.h"

namespace dorvane {

// One row of the calendar table: a calendar's title and identifier with a tick box.
class DRVCalendar {
public:
    // A record with the calendar's title and identifier, unticked.
    explicit DRVCalendar(const StoreCalendar& calendar);

    // 1 when the calendar is ticked, else 0.
    std::uint8_t box() const { return m_box; }
    // The calendar's title in the store.
    const std::string& title() const { return m_title; }
    // The calendar's identifier in the store.
    const std::string& calID() const { return m_calID; }
    // What the calendar is ("file", "CalDAV", a desktop calendar's kind) and where it comes from
    // (an account, a path), as the store says.
    const std::string& kind() const { return m_kind; }
    const std::string& origin() const { return m_origin; }

    // Ticks an unticked record and unticks a ticked one.
    void swapBoxStatus();

private:
    std::uint8_t m_box = 0;
    std::string m_title;
    std::string m_calID;
    std::string m_kind;
    std::string m_origin;
};

}  // namespace dorvane
