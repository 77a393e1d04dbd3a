// sb_render_scene: opens the window on the render test scene.
//   sb_render_scene [--screenshot-at T FILE.png] [--seconds S] [--frame-time DT]
//                   [--bend CURVE_Z CURVE_X] [--fog START END] [--size W H] [--hidden] [--no-vsync]
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"
#include "platform/desktop/Desktop.h"
#include "game/scenes/RenderTestScene.h"

// Sanitizer builds: what the display stack keeps allocated at exit is not ours
// (see DisplayFixture.cpp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\n";
}

int main(int argc, char** argv) {
    // RTLD_NODELETE keeps these libraries mapped until exit, so the leak checker can still match
    // the names listed above. The results are ignored, since a library that is absent here is no
    // error.
    for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    sb::desktop::WindowOptions options;
    float curveZ = 0, curveX = 0;
    std::optional<std::pair<float, float>> fog;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Reads the argument after the current one and moves i onto it. It fails without moving
        // when none is left, and also when text follows the number, as in "1.5x".
        auto number = [&](double& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            out = std::strtod(argv[++i], &end);
            return end && *end == '\0';
        };
        double x = 0, y = 0;
        // The name is compared first, so number takes an argument only for the option that
        // matched. For "--screenshot-at 2 out.png" it takes the 2, the bound check makes sure a
        // file name follows, and the last ++i takes that.
        if (a == "--screenshot-at" && number(x) && i + 1 < argc) options.screenshotAt = {{x, argv[++i]}};
        else if (a == "--seconds" && number(x)) options.maxSeconds = x;
        else if (a == "--frame-time" && number(x) && x > 0) options.fixedFrameTime = x;
        else if (a == "--bend" && number(x) && number(y)) curveZ = float(x), curveX = float(y);
        else if (a == "--fog" && number(x) && number(y)) fog = {float(x), float(y)};
        else if (a == "--size" && number(x) && number(y)) options.width = int(x), options.height = int(y);
        else if (a == "--hidden") options.hidden = true;
        else if (a == "--no-vsync") options.vsync = false;
        else {
            // i may already have moved on, so for "--seconds abc" this prints abc, while an
            // unknown option prints its own name.
            std::fprintf(stderr, "sb_render_scene: bad option %s\n", argv[i]);
            return 2;
        }
    }
    sb::World world;
    // The options are captured by value and used when the scene is built. Fog is set after the
    // build so that it wins over what the builder may have set.
    world.registerScene(0, "RenderTest", [=](sb::World& w) {
        game::buildRenderTestScene(w, curveZ, curveX);
        if (fog) {
            sb::renderSettings(w).fogStart = fog->first;
            sb::renderSettings(w).fogEnd = fog->second;
        }
    });
    // The scene is loaded before the window opens. Exit code 1 means that loading failed, 2 a bad
    // option; otherwise the window loop's result is passed on.
    if (!world.loadSceneNow(0)) return 1;
    return sb::desktop::runWindowed(world, options);
}
