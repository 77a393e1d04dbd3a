#pragma once
// The runner-scene workload shared by its two implementations in this folder: the
// engine's (RunnerSceneBench.cpp) and the direct Bullet loop (DirectBulletRunner.cpp).
// A track of 5 pieces scrolling towards -z, each with ground and walls (solid) and
// 51 triggers (20 obstacles, 30 snacks, one end), and one rigid-body player; 3600
// frames of 1/60 s run back to back. Both fill a RunResult; main() prints them.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace runner {

constexpr int kPieces = 5, kObstacles = 20, kSnacks = 30, kFrames = 3600;
constexpr int kTriggersPerPiece = kObstacles + kSnacks + 1;
constexpr double kDt = 1.0 / 60.0, kLength = 60.0;

// The layout's one random sequence: x then z of each obstacle, then of each snack, piece by piece.
struct Lcg {
    uint32_t state = 12345;
    double next() {
        state = 1664525u * state + 1013904223u;
        return state / 4294967296.0;
    }
};

using Clock = std::chrono::steady_clock;

struct RunResult {
    std::vector<Clock::time_point> stamps = std::vector<Clock::time_point>(kFrames + 1);  // frame starts, then the end
    int snacks = 0, hits = 0, ends = 0, recycles = 0;

    double medianUs() const { return sortedUs()[kFrames / 2]; }
    double p99Us() const { return sortedUs()[(99 * kFrames + 99) / 100 - 1]; }  // nearest rank
    double totalMs() const { return std::chrono::duration<double, std::milli>(stamps[kFrames] - stamps[0]).count(); }
    std::vector<double> sortedUs() const {
        std::vector<double> us(kFrames);
        for (int f = 0; f < kFrames; ++f)
            us[f] = std::chrono::duration<double, std::micro>(stamps[f + 1] - stamps[f]).count();
        std::sort(us.begin(), us.end());
        return us;
    }
    void print(const char* engine) const {
        std::printf("%s: median_us=%.1f p99_us=%.1f total_ms=%.1f snacks=%d hits=%d\n", engine, medianUs(), p99Us(),
                    totalMs(), snacks, hits);
    }
};

// The scene written directly on Bullet: one kinematic compound per piece for its
// solids and one for its triggers, as engine/physics groups them.
RunResult runDirectBullet();

}  // namespace runner
