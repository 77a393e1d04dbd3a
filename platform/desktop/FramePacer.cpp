#include "platform/desktop/FramePacer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace sb::desktop {

double FrameTimes::percentile(double p) const {
    if (m_times.empty()) return 0;
    std::vector<double> sorted = m_times;
    std::sort(sorted.begin(), sorted.end());
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size()));
    const size_t index = size_t(std::max(rank, 1.0)) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double FramePacer::endFrame() {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_period));
    if (!m_started) {
        m_started = true;
        m_last = Clock::now();
        m_deadline = m_last + period;
        return m_period;
    }
    if (m_period > 0) {
        // Sleep most of the wait, then spin the last half millisecond for an even beat.
        const auto spinFrom = m_deadline - std::chrono::microseconds(500);
        if (Clock::now() < spinFrom) std::this_thread::sleep_until(spinFrom);
        while (Clock::now() < m_deadline) std::this_thread::yield();
    }
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    // The next frame is timed from this one's end: a late frame (or a sleep that
    // overshot) is never followed by a short one to catch up.
    m_deadline = now + period;
    return dt;
}

}  // namespace sb::desktop
