#pragma once
// Game time of the current frame. Owned by the World, advanced once per frame;
// read everywhere through world.time().

#include <cstdint>

namespace sb {

// Float sums of frame times land a hair short of round waits (50 x 0.02 < 1.0): time
// comparisons allow this much.
inline constexpr double kTimeEpsilon = 1e-9;

struct Time {
    double time = 0;                // scaled seconds since start (at the start of this frame)
    double deltaTime = 0;           // scaled; equals fixedDeltaTime inside fixed updates
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double fixedDeltaTime = 0.02;   // the fixed step
    double fixedTime = 0;           // scaled time of the current or last fixed step
    double timeScale = 1;           // 0 pauses scaled time, fixed steps and scaled waits
    double maximumDeltaTime = 1.0 / 3.0;  // longest scaled frame the simulation catches up
    double realtimeSinceStartup = 0;       // wall-clock seconds since the World started
    uint64_t frameCount = 0;        // frames begun so far (the first frame is 1)
    bool inFixedStep = false;
};

}  // namespace sb
