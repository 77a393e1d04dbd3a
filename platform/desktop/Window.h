#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (functions
// through libepoxy). One per windowed run, owned by runWindowed; main thread only.
// Opening fails (a returned error, nothing thrown) when there is no display or the
// driver offers no 3.3 core context.

#include <memory>
#include <string>

#include "engine/core/Result.h"

struct SDL_Window;

namespace sb::desktop {

struct WindowSettings {
    std::string title = "Sunbun";
    int width = 1280;  // pixels (the drawable size may differ on high-density screens)
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // no window on screen (offscreen tests); still draws
};

class Window {
public:
    static Result<std::unique_ptr<Window>> open(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable size in pixels (what GL draws into).
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Re-reads the drawable size; true when it changed (after a resize event).
    bool refreshSize();

    bool fullscreen() const { return m_fullscreen; }
    void toggleFullscreen();  // desktop-sized borderless fullscreen <-> the window

    bool vsyncOn() const { return m_vsync; }  // the driver accepted a swap interval of 1
    void swap();

    SDL_Window* sdlWindow() const { return m_window; }

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;  // SDL_GLContext
    int m_width = 0;
    int m_height = 0;
    bool m_fullscreen = false;
    bool m_vsync = false;
    bool m_videoStarted = false;  // this window holds a reference on SDL's video system
};

}  // namespace sb::desktop
