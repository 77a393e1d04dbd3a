/*
 * Opens an SDL window with a current OpenGL context and keeps its drawable size, fullscreen and
 * vsync state. open builds the object step by step, and the destructor releases whatever was
 * reached, so each early error return cleans up after itself. Callers draw, then call swap, and
 * call refreshSize after a resize.
 */
#include "platform/desktop/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace sb::desktop {

Result<std::unique_ptr<Window>> Window::open(const WindowSettings& s) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Error{std::string("cannot start the video system (") + SDL_GetError() +
                     "); run with --headless or set DISPLAY to a running X server"};
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> w(new Window());
    // Set before anything else can fail, so that the destructor gives back the video reference
    // taken above.
    w->m_videoStarted = true;
    w->m_window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height,
                                   flags);
    if (!w->m_window) return Error{std::string("cannot open a window: ") + SDL_GetError()};
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context)
        return Error{std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError() +
                     " (install the Mesa drivers, libgl1-mesa-dri, or run with --headless)"};
    SDL_GL_MakeCurrent(w->m_window, w->m_context);
    // libepoxy asks the current context for its version, so this has to come after
    // SDL_GL_MakeCurrent. It encodes 3.3 as 33 (10 * major + minor).
    if (epoxy_gl_version() < 33)
        return Error{"the OpenGL driver offers version " + std::to_string(epoxy_gl_version()) +
                     ", 33 or newer is needed"};
    // A refused swap interval is not an error: the window still opens, with vsyncOn() false.
    w->m_vsync = s.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!s.vsync) SDL_GL_SetSwapInterval(0);
    w->m_fullscreen = s.fullscreen;
    w->refreshSize();
    Log::info("window open: " + std::to_string(w->m_width) + " x " + std::to_string(w->m_height) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

Window::~Window() {
    // Released in reverse order of creation: the context belongs to the window, and both need the
    // video system.
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::refreshSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    // A drawable side of 0 is stored as 1, so code that divides by the size never meets zero. The
    // comparison uses the raised values, so going from 1 to 0 does not count as a change.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const bool changed = w != m_width || h != m_height;
    m_width = w;
    m_height = h;
    return changed;
}

void Window::toggleFullscreen() {
    m_fullscreen = !m_fullscreen;
    if (SDL_SetWindowFullscreen(m_window, m_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::warning(std::string("cannot switch fullscreen: ") + SDL_GetError());
        // The flag was flipped before the call, so a refused switch flips it back to match the
        // real window.
        m_fullscreen = !m_fullscreen;
    }
    refreshSize();
}

void Window::swap() { SDL_GL_SwapWindow(m_window); }

}  // namespace sb::desktop
