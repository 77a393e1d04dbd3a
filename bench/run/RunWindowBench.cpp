// The window's frame time during a run: the run is brought to running headless (as
// bench_run does), then drawn in the window for a stretch of frames fed 1/60 s of
// game time each, without vsync or a frame cap, so the figures are the wall-clock
// cost of a frame with its drawing. Run under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build-scene/bench/run/bench_run_window [ERA] [SECONDS] [W H]
//       [GADGETS [SHOT_AFTER FILE.png]]
// GADGETS (numbers 1..26, comma-separated) are kept acting together from the first
// window frame on; SHOT_AFTER seconds of game time later the frame goes to FILE.png.
// GADGETS "models" instead stops the world and sets the 26 pickups out in rows in
// front of the camera (1 to 7, 8 to 14, ... from the nearest row), to judge at a
// glance whether any two read alike.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/run/RunSetup.h"
#include "engine/core/Log.h"
#include "game/app/_Assetbundle.h"
#include "game/run/NewGameManager.h"
#include "game/world/ToolNames.h"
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
    if (argc > 5 && std::string(argv[5]) == "models") {
        game::NewGameManager& run = *game::NewGameManager::instance;
        run.movingSpeed = 0;
        run.multiplierSpeedPlatform = 0;
        for (int g = 1; g <= game::kGadgetCount; ++g) {
            const int row = (g - 1) / 7, column = (g - 1) % 7;
            const glm::vec3 at{(float(column) - 3) * 2.1f, 1.2f + float(row) * 1.9f, 3 + float(row) * 2.4f};
            game::_Assetbundle::Instance->Instantiate(game::toolName(static_cast<game::ListToolsEnum>(g)))
                .then([at](const sb::Result<sb::GameObject*>& made) {
                    if (!made || !made.value()) return;
                    made.value()->transform().setPosition(at);
                    made.value()->transform().setLocalScale(glm::vec3(1.5f));
                });
        }
    } else if (argc > 5) {
        std::vector<game::ListToolsEnum> gadgets;
        std::stringstream list(argv[5]);
        for (std::string item; std::getline(list, item, ',');) gadgets.push_back(static_cast<game::ListToolsEnum>(std::atoi(item.c_str())));
        setup.keepGadgetsActing(gadgets, 2.0);
    }
    if (argc > 7) options.screenshotAt = std::make_pair(setup.world().time().time + std::atof(argv[6]), std::string(argv[7]));
    sb::desktop::WindowStats stats;
    const int rc = sb::desktop::runWindowed(setup.world(), options, &stats);
    std::printf("era %d, %dx%d: %llu frames, median %.3f ms, p99 %.3f ms, GL errors %d, still running: %s\n", era,
                options.width, options.height, static_cast<unsigned long long>(stats.frames),
                stats.medianFrameSeconds * 1e3, stats.p99FrameSeconds * 1e3, stats.glErrors,
                setup.world().activeScene().name().c_str());
    return rc;
}
