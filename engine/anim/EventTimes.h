#pragma once
// Which timed marks a playhead passed in one step: shared by animator states,
// animation clips and timelines so that "an event fires once per pass through its
// time" means the same everywhere.

#include <cmath>
#include <functional>
#include <vector>

namespace sb::detail {

// Calls visit(i) for every mark time marks[i] (sorted, in 0..length) crossed by a
// playhead going from `from` to `to` seconds (from <= to). With `includeFrom` a mark
// exactly at `from` counts (the first step after a start). For looping playback the
// times are unwrapped (to may exceed length; each cycle passes every mark once).
// visit returns false to stop (the playback was changed by what the mark called).
inline void visitCrossedMarks(const std::vector<float>& marks, double from, double to, bool includeFrom, bool loop,
                              double length, const std::function<bool(size_t)>& visit) {
    if (marks.empty() || to < from) return;
    if (!loop || length <= 0) {
        for (size_t i = 0; i < marks.size(); ++i) {
            const double t = marks[i];
            if ((includeFrom ? t >= from : t > from) && t <= to)
                if (!visit(i)) return;
        }
        return;
    }
    const double firstCycle = std::floor(from / length), lastCycle = std::floor(to / length);
    // A frame covers at most a few cycles; a huge jump only replays the last ones.
    const double start = std::max(firstCycle, lastCycle - 64);
    for (double c = start; c <= lastCycle; ++c) {
        for (size_t i = 0; i < marks.size(); ++i) {
            const double t = c * length + marks[i];
            if ((includeFrom ? t >= from : t > from) && t <= to)
                if (!visit(i)) return;
        }
    }
}

}  // namespace sb::detail
