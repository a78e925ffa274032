#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "calendar/CalendarStore.h"
#include "platform/TimePoint.h"

namespace dorvane::ics {

// Whether an occurrence from `eventStart` to `eventEnd` overlaps [start, end): one without
// length counts where it starts.
bool occurrenceOverlaps(TimePoint eventStart, TimePoint eventEnd, TimePoint start, TimePoint end);

// The occurrences of one file over the widest range read so far, kept while the user's zone
// stays the same: the window moves its range a day at a time, and a range inside the one kept
// is answered by picking from it; a range that grows past it is read only where it is new.
// Not thread-safe: its file guards it.
class KeptRange {
public:
    // A part of a range to read, [first, second).
    using Span = std::pair<TimePoint, TimePoint>;

    // Whether [start, end) is answered from what is kept alone. A kept range with problems (a
    // series cut short, a file that changed while it was read) answers only itself.
    bool answers(TimePoint start, TimePoint end, unsigned environment) const;
    // Emits the kept occurrences that overlap [start, end), in the order kept, and adds the kept
    // problems to `problems`; for a range answers() accepts.
    void emitWithin(TimePoint start, TimePoint end, const std::function<void(StoreEvent&&)>& emit,
                    std::vector<SourceProblem>& problems) const;

    // The parts of [start, end) outside the kept range (at most one before it and one after),
    // which, once read, grow() joins with it; none when [start, end) is to be read whole:
    // nothing kept, another zone, problems kept, a range apart from the kept one or the union
    // of both far wider than [start, end).
    std::optional<std::vector<Span>> missingParts(TimePoint start, TimePoint end,
                                                  unsigned environment) const;
    // Joins the occurrences read for the parts missingParts() gave (`read[i]` for part i, each
    // as the file emits them for that part) with those kept, so the union of both ranges is
    // kept. False, and nothing kept, when one of them starts with the same title at the same
    // moment as a kept one: a fresh read orders such a pair by the file, which is not known
    // here, so the range is read whole.
    bool grow(TimePoint start, TimePoint end, std::vector<std::vector<StoreEvent>> read);

    // Keeps the answer of a whole read of [start, end).
    void keep(TimePoint start, TimePoint end, unsigned environment,
              std::vector<StoreEvent> occurrences, std::vector<SourceProblem> problems);
    // Keeps nothing.
    void reset() { m_kept.reset(); }

private:
    struct Kept {
        TimePoint start, end;
        unsigned environment = 0;
        std::vector<StoreEvent> occurrences;
        std::vector<SourceProblem> problems;
    };
    std::optional<Kept> m_kept;
};

}  // namespace dorvane::ics
