/*
 * Runs the world in a window from set-up to exit. Each pass drains SDL's events into the world's
 * input, runs one frame, takes a screenshot if one is due, then swaps and measures the time that
 * the next frame is fed. Input, renderer and UI must agree on the window's size, so applySize
 * passes it on at the start and after each change.
 */
#include "platform/desktop/Desktop.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "platform/desktop/AudioOutput.h"
#include "platform/desktop/FramePacer.h"
#include "platform/desktop/GlUtil.h"
#include "platform/desktop/InputBackend.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"

namespace sb::desktop {

namespace {

std::string millis(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000.0);
    return text;
}

// SDL_GetWindowSize uses SDL's window units, which can differ from drawable pixels on high-density
// displays, so input is given this size as well as the Window's own, while renderer and UI take
// only the latter.
void applySize(Window& window, InputBackend& input, Renderer& renderer, World& world) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window.sdlWindow(), &ww, &wh);
    input.setWindowSize(ww, wh, window.width(), window.height());
    renderer.setSize(window.width(), window.height());
    UiSystem::install(world).setScreen(Screen{window.width(), window.height()});
}

}  // namespace

int runWindowed(World& world, const WindowOptions& options, WindowStats* statsOut) {
    WindowSettings settings;
    settings.title = options.title;
    settings.width = options.width;
    settings.height = options.height;
    settings.fullscreen = options.fullscreen;
    settings.vsync = options.vsync;
    settings.hidden = options.hidden;
    auto opened = Window::open(settings);
    if (!opened) {
        Log::error(opened.error().message);
        return 1;
    }
    std::unique_ptr<Window> window = std::move(*opened);
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // gamepads are optional: failure just means none

    installAudioOutput(world);
    Renderer* renderer = &world.ensureSubsystem<Renderer>(world);
    if (auto r = renderer->start(window->width(), window->height()); !r) {
        Log::error("cannot draw: " + r.error().message);
        return 1;
    }
    InputBackend input;
    applySize(*window, input, *renderer, world);

    FramePacer pacer(options.maxFps);
    FrameTimes times;
    times.reserve(8192);
    WindowStats stats;
    bool screenshotPending = options.screenshotAt.has_value();
    bool screenshotFailed = false;
    double ranSeconds = 0;
    // The first frame has no measurement to go by, so it gets the fixed time if set, else the
    // cap's interval (maxFps 50 gives 0.02 s), else 1/60 s.
    double frameDt = options.fixedFrameTime.value_or(options.maxFps > 0 ? 1.0 / options.maxFps : 1.0 / 60.0);
    bool running = true;

    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (input.handle(e, world.input())) {
            case WindowRequest::Quit: running = false; break;
            case WindowRequest::ToggleFullscreen:
                window->toggleFullscreen();
                applySize(*window, input, *renderer, world);
                break;
            case WindowRequest::Resized:
                window->refreshSize();
                applySize(*window, input, *renderer, world);
                break;
            case WindowRequest::TextTyped:
                for (UiTextInput* field : world.findObjectsOfType<UiTextInput>())
                    if (field->selected()) field->typeText(input.typedText());
                input.clearTypedText();
                break;
            case WindowRequest::None: break;
            }
        }
        // Leaves before world.frame, so a close request does not run one more frame.
        if (!running) break;
        input.update(world.input());

        world.frame(options.fixedFrameTime.value_or(frameDt));
        stats.glErrors += checkGlErrors("frame");

        // The margin covers rounding in accumulated time: ten additions of 0.1 give
        // 0.9999999999999999 as doubles, which would miss a target of 1 by a frame.
        if (screenshotPending && world.time().time + 1e-9 >= options.screenshotAt->first) {
            screenshotPending = false;
            // The pixels are read before swap(), because a swap leaves the back buffer's contents
            // undefined.
            auto pixels = readFramebuffer(window->width(), window->height());
            if (auto r = writePng(options.screenshotAt->second, window->width(), window->height(), pixels); !r) {
                Log::error(r.error().message);
                screenshotFailed = true;
            } else {
                stats.screenshotWritten = true;
                Log::info("screenshot written: " + options.screenshotAt->second + " at game time " +
                          std::to_string(world.time().time));
            }
        }
        window->swap();
        // The capped value also enters the statistics and, without a fixed frame time, the run
        // length: a 2 s pause counts as 0.25 s.
        frameDt = std::min(pacer.endFrame(), 0.25);  // a stall is not simulated as one huge step
        times.add(frameDt);
        ++stats.frames;
        // With a fixed frame time the limit counts the seconds fed to the world: at 0.02 and
        // maxSeconds 1 the run ends after 50 frames.
        ranSeconds += options.fixedFrameTime.value_or(frameDt);
        if (world.quitRequested()) running = false;
        if (options.maxSeconds && ranSeconds + 1e-9 >= *options.maxSeconds) running = false;
    }

    // The world keeps the renderer beyond this function, so its destructor would come after the
    // window is gone. Deleting GL objects needs a current context, hence the explicit shutdown
    // before window.reset().
    renderer->shutdown();
    stats.glErrors += checkGlErrors("shutdown");
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);

    // The first frame time is the pacer's nominal one; the rest are measured.
    stats.medianFrameSeconds = times.median();
    stats.p99FrameSeconds = times.percentile(99);
    Log::info("window closed after " + std::to_string(stats.frames) + " frames; frame time median " +
              millis(stats.medianFrameSeconds) + ", 99th percentile " + millis(stats.p99FrameSeconds) +
              (stats.glErrors ? ", " + std::to_string(stats.glErrors) + " GL errors" : ", no GL errors"));
    if (screenshotPending) {
        Log::error("the run ended before game time " + std::to_string(options.screenshotAt->first) +
                   "; no screenshot written to " + options.screenshotAt->second);
        screenshotFailed = true;
    }
    if (statsOut) *statsOut = stats;
    return screenshotFailed ? 1 : 0;
}

}  // namespace sb::desktop
