/*
 * Translates SDL events into pointer, key and tilt calls on the engine's Input. handle() passes
 * keys, buttons, mouse and fingers on at once, but for tilt it only records which keys are held
 * and where the stick is; update() combines these once per frame and sends the result if it
 * differs from the last one. Positions go through toPixels(), so setWindowSize() has to be called
 * after each resize for them to stay right.
 */
#include "platform/desktop/InputBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace sb::desktop {

// The vector keeps length 1 for any x: 0.6 gives (0.6, 0, -0.8). The inner max keeps rounding from
// handing sqrt a negative number.
glm::vec3 tiltAcceleration(float x) {
    x = std::clamp(x, -1.0f, 1.0f);
    return {x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x))};
}

std::optional<Key> keyFromSdl(SDL_Keycode k) {
    // The three ranges are mapped by offset, so Key must list A..Z, Num0..Num9 and F1..F12 without
    // gaps and in SDL's order.
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + int(k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Num0) + int(k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + int(k - SDLK_F1));
    switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    default: return std::nullopt;
    }
}

InputBackend::~InputBackend() {
    if (m_controller) SDL_GameControllerClose(m_controller);
}

// Sizes are held at 1 or more because toPixels() divides by the window size.
void InputBackend::setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    m_windowWidth = std::max(windowWidth, 1);
    m_windowHeight = std::max(windowHeight, 1);
    m_drawableWidth = std::max(drawableWidth, 1);
    m_drawableHeight = std::max(drawableHeight, 1);
}

// SDL counts y down from the top, the engine up from the bottom. With an 800x600 window on a
// 1600x1200 drawable, y = 0 becomes 1199 and y = 599 becomes 1.
glm::vec2 InputBackend::toPixels(float x, float y) const {
    const float sx = float(m_drawableWidth) / float(m_windowWidth);
    const float sy = float(m_drawableHeight) / float(m_windowHeight);
    return {x * sx, float(m_drawableHeight - 1) - y * sy};
}

// Keys win over the stick, but with both sides held they cancel out and the stick decides. Past
// the dead zone the stick is rescaled so that tilt starts from 0 without a jump: with a dead zone
// of 0.15, a deflection of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5.
float InputBackend::tiltFromKeysAndStick() const {
    const bool left = m_tiltLeft[0] || m_tiltLeft[1];
    const bool right = m_tiltRight[0] || m_tiltRight[1];
    if (left != right) return right ? 1.0f : -1.0f;
    const float a = std::abs(m_stickX);
    if (a <= kStickDeadZone) return 0.0f;
    return std::copysign(std::min(1.0f, (a - kStickDeadZone) / (1.0f - kStickDeadZone)), m_stickX);
}

WindowRequest InputBackend::handle(const SDL_Event& e, Input& input) {
    auto buttonKey = [](Uint8 button) -> std::optional<Key> {
        switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return Key::Space;
        case SDL_CONTROLLER_BUTTON_START: return Key::Return;
        case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_BACK: return Key::Escape;
        default: return std::nullopt;
        }
    };
    switch (e.type) {
    case SDL_QUIT: return WindowRequest::Quit;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) return WindowRequest::Resized;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_mouseDown) {
            // The button's release will go to another window: the touch ends here.
            m_mouseDown = false;
            input.pointerCancel(0);
        }
        return WindowRequest::None;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) return WindowRequest::None;
        const bool down = e.type == SDL_KEYDOWN;
        const SDL_Keycode sym = e.key.keysym.sym;
        // Two flags per side, so letting go of the arrow while the letter key is still held keeps
        // the tilt.
        if (sym == SDLK_LEFT) m_tiltLeft[0] = down;
        if (sym == SDLK_a) m_tiltLeft[1] = down;
        if (sym == SDLK_RIGHT) m_tiltRight[0] = down;
        if (sym == SDLK_d) m_tiltRight[1] = down;
        if (auto key = keyFromSdl(sym)) down ? input.pressKey(*key) : input.releaseKey(*key);
        if (down && sym == SDLK_F11) return WindowRequest::ToggleFullscreen;
        return WindowRequest::None;
    }
    case SDL_TEXTINPUT:
        m_typed += e.text.text;
        return WindowRequest::TextTyped;
    case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID. They are dropped here
        // and in the two cases below, since the finger events already deliver the same touch.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_mouseDown)
            return WindowRequest::None;
        m_mouseDown = true;
        input.pointerDown(0, toPixels(float(e.button.x), float(e.button.y)));
        return WindowRequest::None;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) return WindowRequest::None;
        input.pointerMove(0, toPixels(float(e.motion.x), float(e.motion.y)));
        return WindowRequest::None;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseDown)
            return WindowRequest::None;
        m_mouseDown = false;
        input.pointerUp(0, toPixels(float(e.button.x), float(e.button.y)));
        return WindowRequest::None;
    // Finger ids are shifted to start at 1, so a finger never shares pointer 0 with the mouse.
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are 0..1 across the window.
        const int id = 1 + int(e.tfinger.fingerId & 0xffff);
        const glm::vec2 p = toPixels(e.tfinger.x * float(m_windowWidth), e.tfinger.y * float(m_windowHeight));
        if (e.type == SDL_FINGERDOWN) input.pointerDown(id, p);
        else if (e.type == SDL_FINGERMOTION) input.pointerMove(id, p);
        else input.pointerUp(id, p);
        return WindowRequest::None;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // Only one gamepad is used at a time; others that arrive while it is open are ignored.
        if (!m_controller) {
            m_controller = SDL_GameControllerOpen(e.cdevice.which);
            if (m_controller) {
                // The added event carries a device index but the removed event an instance id, so
                // the instance id is looked up now for the comparison on removal.
                m_controllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_controller));
                const char* name = SDL_GameControllerName(m_controller);
                Log::info(std::string("gamepad connected: ") + (name ? name : "unnamed"));
            }
        }
        return WindowRequest::None;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (m_controller && e.cdevice.which == m_controllerId) {
            SDL_GameControllerClose(m_controller);
            m_controller = nullptr;
            m_controllerId = -1;
            // No further axis event will come from the removed pad, so its last deflection would
            // otherwise keep tilting.
            m_stickX = 0;
        }
        return WindowRequest::None;
    case SDL_CONTROLLERAXISMOTION:
        // The axis runs from -32768 to 32767, so full left divides to slightly below -1 and needs
        // the clamp.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) m_stickX = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        return WindowRequest::None;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (auto key = buttonKey(e.cbutton.button))
            e.type == SDL_CONTROLLERBUTTONDOWN ? input.pressKey(*key) : input.releaseKey(*key);
        return WindowRequest::None;
    default: return WindowRequest::None;
    }
}

void InputBackend::update(Input& input) {
    const float tilt = tiltFromKeysAndStick();
    // m_sentTilt is empty before the first call, so the first tilt is sent even when it is 0.
    if (m_sentTilt && *m_sentTilt == tilt) return;
    m_sentTilt = tilt;
    input.setAcceleration(tiltAcceleration(tilt));
}

}  // namespace sb::desktop
