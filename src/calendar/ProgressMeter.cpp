#include "calendar/ProgressMeter.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

void ProgressMeter::reach(double fraction) {
    if (!m_report || m_finished || !(fraction > 0.0)) return;
    if (fraction >= 1.0) {
        m_finished = true;
        m_report(1.0);
        return;
    }
    // Steps 1 to kSteps - 1 are reported once each, so with the final 1 there are at most kSteps.
    const int step = static_cast<int>(std::floor(fraction * kSteps));
    if (step <= m_lastStep) return;
    m_lastStep = step;
    m_report(fraction);
}

QueryProgress ProgressMeter::part(double from, double to) {
    if (!m_report) return {};
    return [this, from, to](double fraction) {
        reach(from + (to - from) * std::clamp(fraction, 0.0, 1.0));
    };
}

}  // namespace dorvane
