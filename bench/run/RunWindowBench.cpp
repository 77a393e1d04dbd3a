// The window's frame time during a run: the run is brought to running headless (as
// bench_run does), then drawn in the window for a stretch of frames fed 1/60 s of
// game time each, without vsync or a frame cap, so the figures are the wall-clock
// cost of a frame with its drawing. Run under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build-scene/bench/run/bench_run_window [ERA] [SECONDS] [W H]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/run/RunSetup.h"
#include "engine/core/Log.h"
#include "platform/desktop/Desktop.h"

int main(int argc, char** argv) {
    const int era = argc > 1 ? std::atoi(argv[1]) : 0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20;
    sb::Log::clearSinks();
    bench::RunSetup setup;
    if (!setup.start(era, 0, 2.0)) {
        std::fprintf(stderr, "bench_run_window: %s\n", setup.error().c_str());
        return 1;
    }
    sb::desktop::WindowOptions options;
    if (argc > 4) {
        options.width = std::atoi(argv[3]);
        options.height = std::atoi(argv[4]);
    }
    options.vsync = false;
    options.maxFps = 0;
    options.fixedFrameTime = bench::RunSetup::kFrame;
    options.maxSeconds = seconds;
    sb::desktop::WindowStats stats;
    const int rc = sb::desktop::runWindowed(setup.world(), options, &stats);
    std::printf("era %d, %dx%d: %llu frames, median %.3f ms, p99 %.3f ms, GL errors %d, still running: %s\n", era,
                options.width, options.height, static_cast<unsigned long long>(stats.frames),
                stats.medianFrameSeconds * 1e3, stats.p99FrameSeconds * 1e3, stats.glErrors,
                setup.world().activeScene().name().c_str());
    return rc;
}
