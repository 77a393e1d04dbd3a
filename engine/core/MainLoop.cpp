/*
 * Steps a World by one constant dt, testing quit and both limits before each frame, so a limit of
 * zero runs none.
 */
#include "engine/core/MainLoop.h"

#include <chrono>
#include <thread>

#include "engine/core/World.h"

namespace sb {

LoopStats runHeadless(World& world, const LoopOptions& options) {
    using Clock = std::chrono::steady_clock;
    LoopStats stats;
    const auto start = Clock::now();
    const double dt = options.frameTime > 0 ? options.frameTime : 1.0 / 60.0;
    while (!world.quitRequested()) {
        if (options.maxFrames && stats.frames >= *options.maxFrames) break;
        // Compare in frames, not summed seconds, so "--seconds 2" at 1/60 is exactly 120 frames.
        if (options.maxSeconds && static_cast<double>(stats.frames) * dt >= *options.maxSeconds - 1e-9) break;
        world.frame(dt);
        ++stats.frames;
        if (options.paced) {
            // Due times count from the start, not the previous frame, so delays don't add up: at
            // 1/60, frame 60 is due one second in.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(static_cast<double>(stats.frames) * dt));
            std::this_thread::sleep_until(due);
        }
    }
    stats.unscaledSeconds = static_cast<double>(stats.frames) * dt;
    // Also true when the quit came during the last frame a limit allowed.
    stats.quitRequested = world.quitRequested();
    return stats;
}

}  // namespace sb
