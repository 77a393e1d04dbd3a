#pragma once
// The windowed main loop: opens the window, installs the renderer (and the sound
// output if the program did not), feeds SDL's events to the World's input and runs
// World::frame until the window closes, the game quits or a time limit is reached.
// F11 toggles fullscreen; a resize changes what the cameras and the UI draw into.
// Frames are paced by vsync and a cap of `maxFps`; the simulation keeps the World's
// fixed step whatever the frame rate.
//
// Called by the program's main() once its World and first scene are set up; main
// thread only. Returns the program's exit code: 0 after a clean run, 1 when the
// window cannot open or a requested screenshot could not be written.

#include <optional>
#include <string>
#include <utility>

namespace sb {
class World;
}

namespace sb::desktop {

struct WindowOptions {
    std::string title = "Sunbun";
    int width = 1280;  // window size in pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;   // draw without showing the window
    double maxFps = 60;    // frame cap (0: none, vsync only)
    // Writes the first frame whose game time (world.time().time) has reached T seconds.
    std::optional<std::pair<double, std::string>> screenshotAt;
    // Ends the run after this many seconds of real (unscaled) frame time.
    std::optional<double> maxSeconds;
    // Feeds each frame this many seconds instead of the measured frame time, so a
    // run is the same frame for frame (tests, screenshots of a given moment).
    std::optional<double> fixedFrameTime;
};

struct WindowStats {
    uint64_t frames = 0;
    double medianFrameSeconds = 0;  // measured wall-clock frame times
    double p99FrameSeconds = 0;
    int glErrors = 0;
    bool screenshotWritten = false;
};

int runWindowed(World& world, const WindowOptions& options, WindowStats* stats = nullptr);

}  // namespace sb::desktop
