// sb_render_scene: opens the window on the render test scene.
//   sb_render_scene [--screenshot-at T FILE.png] [--seconds S] [--frame-time DT]
//                   [--bend CURVE_Z CURVE_X] [--size W H] [--hidden] [--no-vsync]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/TestScene.h"

int main(int argc, char** argv) {
    sb::desktop::WindowOptions options;
    float curveZ = 0, curveX = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto number = [&](double& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            out = std::strtod(argv[++i], &end);
            return end && *end == '\0';
        };
        double x = 0, y = 0;
        if (a == "--screenshot-at" && number(x) && i + 1 < argc) options.screenshotAt = {{x, argv[++i]}};
        else if (a == "--seconds" && number(x)) options.maxSeconds = x;
        else if (a == "--frame-time" && number(x) && x > 0) options.fixedFrameTime = x;
        else if (a == "--bend" && number(x) && number(y)) curveZ = float(x), curveX = float(y);
        else if (a == "--size" && number(x) && number(y)) options.width = int(x), options.height = int(y);
        else if (a == "--hidden") options.hidden = true;
        else if (a == "--no-vsync") options.vsync = false;
        else {
            std::fprintf(stderr, "sb_render_scene: bad option %s\n", argv[i]);
            return 2;
        }
    }
    sb::World world;
    world.registerScene(0, "RenderTest", [=](sb::World& w) { sb::desktop::buildRenderTestScene(w, curveZ, curveX); });
    if (!world.loadSceneNow(0)) return 1;
    return sb::desktop::runWindowed(world, options);
}
