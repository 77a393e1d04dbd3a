#pragma once
// Turns SDL events into the engine's input events (sb::Input, backend side):
//  - keys by their layout meaning (A/D/W/S follow the keyboard layout); key repeats
//    are dropped, so a held key is one press;
//  - the mouse's left button as pointer 0 (the primary pointer, one touch), so a
//    drag reads as a moving touch and the game's swipe detector sees it; real
//    touch-screen fingers as pointers 1, 2, ...;
//  - device tilt: left/right keys (arrows, A/D) tilt fully to that side, otherwise
//    a gamepad's left stick tilts by its deflection (small dead zone);
//  - gamepad buttons: A = space (jump), Start = return (confirm), B and Back =
//    escape (the back key).
// Positions are converted to drawable pixels with the origin at the bottom-left.
// Owned by the windowed loop; main thread only.

#include <SDL2/SDL_events.h>

#include <glm/vec3.hpp>

#include <optional>
#include <string>

#include "engine/core/Input.h"

struct _SDL_GameController;

namespace sb::desktop {

// What an event asks of the window rather than of the game.
enum class WindowRequest { None, Quit, ToggleFullscreen, Resized, TextTyped };

// The tilt reported for a sideways tilt of `x` (-1 full left .. 1 full right): a
// unit vector in g, (x, 0, -sqrt(1 - x^2)), a device turned about its long axis from
// lying flat, screen up.
glm::vec3 tiltAcceleration(float x);

std::optional<Key> keyFromSdl(SDL_Keycode key);

class InputBackend {
public:
    InputBackend() = default;
    ~InputBackend();
    InputBackend(const InputBackend&) = delete;
    InputBackend& operator=(const InputBackend&) = delete;

    // The size of the window in window coordinates and of its drawable in pixels
    // (they differ on high-density screens).
    void setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // Feeds one event to `input`. Text typed is kept for typedText().
    WindowRequest handle(const SDL_Event& event, Input& input);
    // Once per frame before World::frame: pushes the tilt when it changed.
    void update(Input& input);

    const std::string& typedText() const { return m_typed; }
    void clearTypedText() { m_typed.clear(); }

    static constexpr float kStickDeadZone = 0.15f;  // share of the stick's travel ignored

private:
    glm::vec2 toPixels(float windowX, float windowY) const;
    float tiltFromKeysAndStick() const;

    int m_windowWidth = 1, m_windowHeight = 1;
    int m_drawableWidth = 1, m_drawableHeight = 1;
    bool m_mouseDown = false;
    bool m_tiltLeft[2] = {false, false};   // left arrow, A
    bool m_tiltRight[2] = {false, false};  // right arrow, D
    float m_stickX = 0;                    // -1..1, raw
    std::optional<float> m_sentTilt;       // last tilt pushed to the input
    _SDL_GameController* m_controller = nullptr;
    int m_controllerId = -1;  // joystick instance id of m_controller
    std::string m_typed;
};

}  // namespace sb::desktop
