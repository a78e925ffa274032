#pragma once

#include "calendar/CalendarStore.h"

namespace dorvane {

// Passes the progress of a piece of work on to a QueryProgress as its contract asks: fractions
// that never go down, at most kSteps reports, the last one exactly 1. Reporting to nobody costs
// next to nothing.
class ProgressMeter {
public:
    static constexpr int kSteps = 100;

    // `report` may be empty.
    explicit ProgressMeter(QueryProgress report) : m_report(std::move(report)) {}

    // The work is `fraction` done; reported when that moved on by a step since the last report.
    void reach(double fraction);

    // The work is done: reports 1 unless that was reported already.
    void finish() { reach(1.0); }

    // A QueryProgress for the part of the work from `from` to `to` (fractions of the whole):
    // its fractions of the part are reached as fractions of the whole. Empty when nobody hears
    // this meter. Valid while the meter lives.
    QueryProgress part(double from, double to);

private:
    QueryProgress m_report;
    int m_lastStep = 0;
    bool m_finished = false;
};

}  // namespace dorvane
