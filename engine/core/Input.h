#pragma once
// Input state for one frame: keys, the named axes "Horizontal" and "Vertical",
// touches, the primary pointer and device acceleration. Owned by the World; main
// thread only. Game code reads it only through the "game side" below.
//
// Two sides:
//  - Backend side (the platform layer, or a test): events as they happen between
//    frames. They are queued, not applied.
//  - sampleFrame() (step 1 of every frame) applies the queued events and computes
//    the frame's edges, touch phases and deltas, and axes. Between two samples the
//    game side reads one fixed state.
// No event is lost between frames: each key and each touch changes at most one edge
// per frame, and later events wait for the next frame. So a key pressed and released
// between two frames reads as went-down (and held) in the next frame and as went-up
// the frame after; a touch that begins and ends between frames is Began in the next
// frame and Ended the frame after.
//
// Conventions: screen positions are in pixels with the origin at the bottom-left
// corner, x to the right and y up (a backend with a top-left origin flips y).
// Acceleration is in units of g along the device's axes: x to the right of the
// screen, y up the screen, z out of the screen towards the viewer; a device lying flat,
// screen up, reads about (0, 0, -1). Steady frames do not allocate.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sb {

enum class Key : uint8_t {
    Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    Left, Right, Up, Down,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Count  // number of keys, not a key
};

// Key names: "space", "return" (also "enter"), "escape", "backspace", "tab",
// "delete", "insert", "home", "end", "page up", "page down", "left", "right", "up",
// "down", "a".."z", "0".."9", "f1".."f12", "left shift", "right shift",
// "left ctrl", "right ctrl", "left alt", "right alt". Lookup ignores case.
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;                   // the backend's pointer id, stable while the touch lasts
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0};              // pixels, origin bottom-left
    glm::vec2 deltaPosition{0};         // movement since the previous frame (0 in Began)
};

class Input {
public:
    Input();

    // --- Backend side: events between frames, applied by sampleFrame(). ---
    void pressKey(Key key);
    void releaseKey(Key key);
    // Pointers are touches: fingers, or the mouse's left button as pointer 0.
    void pointerDown(int id, glm::vec2 position);
    void pointerMove(int id, glm::vec2 position);
    void pointerUp(int id, glm::vec2 position);
    void pointerCancel(int id);  // the system took the touch away (phase Canceled)
    void setAcceleration(glm::vec3 acceleration);

    // Frame step 1: applies the queued events. `unscaledDt` (seconds, real time)
    // moves the smoothed axes.
    void sampleFrame(double unscaledDt);

    // --- Game side: the state of the current frame. ---
    bool getKey(Key key) const;      // held
    bool getKeyDown(Key key) const;  // went down this frame
    bool getKeyUp(Key key) const;    // went up this frame

    // "Horizontal" (left/right arrows, a/d) and "Vertical" (down/up arrows, s/w),
    // in -1..1. getAxis moves towards the keys' direction at 3 units per second,
    // back to 0 at 3 units per second when no key is held, and snaps to 0 first when
    // the direction reverses. getAxisRaw is -1, 0 or 1. Asking for another name is a
    // programmer's mistake (asserted; 0 in release builds).
    float getAxis(std::string_view name) const;
    float getAxisRaw(std::string_view name) const;

    // Touches of this frame, in the order they began; Ended and Canceled touches are
    // listed in their last frame and gone the frame after.
    int touchCount() const { return int(m_touches.size()); }
    const Touch& getTouch(int index) const;  // 0 <= index < touchCount()

    // The primary pointer: the earliest touch still listed. Its position stays where
    // it was last seen when no touch is listed. Button 0 is down while a touch is
    // down; there are no other buttons (they always read as up).
    glm::vec2 mousePosition() const { return m_mousePosition; }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;

    glm::vec3 acceleration() const { return m_acceleration; }

private:
    static constexpr size_t kKeyCount = size_t(Key::Count);

    struct KeyEvent {
        Key key;
        bool down;
    };
    enum class PointerKind : uint8_t { Down, Move, Up, Cancel };
    struct PointerEvent {
        int id;
        PointerKind kind;
        glm::vec2 position;
    };
    struct Axis {
        Key negative[2];
        Key positive[2];
        float value = 0;  // smoothed
        float raw = 0;    // -1, 0, 1
    };

    void applyKeyEvents();
    void applyPointerEvents();
    void updateAxes(float dt);
    const Axis* findAxis(std::string_view name) const;
    struct TouchState {
        Touch touch;
        glm::vec2 previous{0};  // position at the previous frame
    };
    TouchState* findTouch(int id);

    std::vector<KeyEvent> m_keyEvents;          // queued since the last sample
    std::vector<KeyEvent> m_keyDeferred;        // scratch: events left for a later frame
    std::vector<PointerEvent> m_pointerEvents;  // queued since the last sample
    std::vector<PointerEvent> m_pointerDeferred;
    std::vector<int> m_pointerBlocked;          // scratch: pointers whose events wait this frame
    std::optional<glm::vec3> m_pendingAcceleration;

    std::array<bool, kKeyCount> m_held{};
    std::array<bool, kKeyCount> m_down{};
    std::array<bool, kKeyCount> m_up{};
    std::array<bool, kKeyCount> m_blocked{};    // scratch: key already changed this frame

    std::vector<TouchState> m_touches;          // listed this frame, in the order they began
    glm::vec2 m_mousePosition{0};
    bool m_pointerHeld = false;
    bool m_pointerDown = false;
    bool m_pointerUp = false;

    std::array<Axis, 2> m_axes;  // Horizontal, Vertical
    glm::vec3 m_acceleration{0};
};

}  // namespace sb
