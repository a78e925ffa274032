#include "calendar/ics/IcsKeptRange.h"

#include <algorithm>

namespace dorvane::ics {

namespace {

// How much wider than the range asked the kept range may grow: moving a range a day at a time
// keeps what was read, but the memory held stays near what the range itself needs.
constexpr int kWidestKept = 2;

}  // namespace

bool occurrenceOverlaps(TimePoint eventStart, TimePoint eventEnd, TimePoint start, TimePoint end) {
    if (eventStart >= end) return false;
    if (eventEnd == eventStart) return eventStart >= start;
    return eventEnd > start;
}

bool KeptRange::answers(TimePoint start, TimePoint end, unsigned environment) const {
    if (!m_kept || m_kept->environment != environment) return false;
    if (start == m_kept->start && end == m_kept->end) return true;
    return m_kept->problems.empty() && start < end && start >= m_kept->start && end <= m_kept->end;
}

void KeptRange::emitWithin(TimePoint start, TimePoint end,
                           const std::function<void(StoreEvent&&)>& emit,
                           std::vector<SourceProblem>& problems) const {
    const bool whole = start == m_kept->start && end == m_kept->end;
    for (const StoreEvent& event : m_kept->occurrences) {
        if (whole || occurrenceOverlaps(event.startDate, event.endDate, start, end))
            emit(StoreEvent(event));
    }
    problems.insert(problems.end(), m_kept->problems.begin(), m_kept->problems.end());
}

std::optional<std::vector<KeptRange::Span>> KeptRange::missingParts(TimePoint start, TimePoint end,
                                                                    unsigned environment) const {
    if (!m_kept || m_kept->environment != environment || !m_kept->problems.empty() ||
        !(start < end) || !(m_kept->start < m_kept->end) || start > m_kept->end ||
        end < m_kept->start)
        return std::nullopt;
    const TimePoint from = std::min(start, m_kept->start);
    const TimePoint to = std::max(end, m_kept->end);
    if (to - from > (end - start) * kWidestKept) return std::nullopt;
    std::vector<Span> parts;
    if (start < m_kept->start) parts.emplace_back(start, m_kept->start);
    if (end > m_kept->end) parts.emplace_back(m_kept->end, end);
    return parts;
}

bool KeptRange::grow(TimePoint start, TimePoint end, std::vector<std::vector<StoreEvent>> read) {
    const std::optional<std::vector<Span>> parts = missingParts(start, end, m_kept->environment);
    if (!parts || parts->size() != read.size()) {
        reset();
        return false;
    }
    // An occurrence that overlaps the kept range, or a part before its own, is there already:
    // the union of two ranges holds what overlaps either of them.
    const TimePoint from = std::min(start, m_kept->start);
    std::vector<StoreEvent> added;
    for (std::size_t part = 0; part < read.size(); ++part) {
        const bool before = (*parts)[part].second == m_kept->start;
        const TimePoint seenFrom = before ? m_kept->start : from;
        for (StoreEvent& event : read[part]) {
            if (!occurrenceOverlaps(event.startDate, event.endDate, seenFrom, m_kept->end))
                added.push_back(std::move(event));
        }
    }
    // The list orders occurrences by start and title, and a pair equal in both by the order
    // of the file, which joined answers do not keep.
    std::vector<const StoreEvent*> byStart;
    byStart.reserve(added.size());
    for (const StoreEvent& event : added) byStart.push_back(&event);
    const auto earlier = [](const StoreEvent* a, const StoreEvent* b) {
        return a->startDate < b->startDate;
    };
    std::sort(byStart.begin(), byStart.end(), earlier);
    for (const StoreEvent& event : m_kept->occurrences) {
        const auto [first, last] =
            std::equal_range(byStart.begin(), byStart.end(), &event, earlier);
        for (auto it = first; it != last; ++it) {
            if ((*it)->title == event.title) {
                reset();
                return false;
            }
        }
    }
    m_kept->occurrences.insert(m_kept->occurrences.end(), std::make_move_iterator(added.begin()),
                               std::make_move_iterator(added.end()));
    m_kept->start = from;
    m_kept->end = std::max(end, m_kept->end);
    return true;
}

void KeptRange::keep(TimePoint start, TimePoint end, unsigned environment,
                     std::vector<StoreEvent> occurrences, std::vector<SourceProblem> problems) {
    m_kept = Kept{start, end, environment, std::move(occurrences), std::move(problems)};
}

}  // namespace dorvane::ics
