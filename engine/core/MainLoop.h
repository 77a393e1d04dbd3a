#pragma once
// Runs a World without a window: frames of a fixed length, back to back or paced
// to real time, until the program quits or a frame or time limit is reached.
// A window build drives World::frame itself instead.

#include <cstdint>
#include <optional>

namespace sb {

class World;

struct LoopOptions {
    double frameTime = 1.0 / 60.0;      // seconds per frame, fed to World::frame
    std::optional<uint64_t> maxFrames;  // stop after this many frames
    std::optional<double> maxSeconds;   // stop once this much unscaled time has run
    bool paced = false;                 // sleep so frames follow the wall clock
};

struct LoopStats {
    uint64_t frames = 0;
    double unscaledSeconds = 0;
    bool quitRequested = false;  // ended by World::requestQuit rather than a limit
};

LoopStats runHeadless(World& world, const LoopOptions& options);

}  // namespace sb
