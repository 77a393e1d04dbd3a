#pragma once
// Frame pacing for the window loop: at most `maxFps` frames per second (sleeping
// the rest of a frame's time; with vsync the swap usually waits already), and the
// record of frame times for the median and 99th percentile reported at exit.
// The simulation keeps its own fixed step (World); this only spaces real frames.

#include <chrono>
#include <vector>

namespace sb::desktop {

class FrameTimes {
public:
    void add(double seconds) { m_times.push_back(seconds); }
    size_t count() const { return m_times.size(); }
    // The p-th percentile (0..100) by nearest rank; 0 when empty.
    double percentile(double p) const;
    double median() const { return percentile(50); }
    void clear() { m_times.clear(); }
    void reserve(size_t n) { m_times.reserve(n); }

private:
    std::vector<double> m_times;
};

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit FramePacer(double maxFps = 60) { setMaxFps(maxFps); }
    void setMaxFps(double fps) { m_period = fps > 0 ? 1.0 / fps : 0; }

    // Call once per frame after presenting it: sleeps until the frame has lasted at
    // least 1/maxFps since the previous call and returns the seconds since then (the
    // frame time; the first call returns the period).
    double endFrame();

private:
    double m_period = 0;
    bool m_started = false;
    Clock::time_point m_last{};
    Clock::time_point m_deadline{};
};

}  // namespace sb::desktop
