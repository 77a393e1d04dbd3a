/*
 * Turns events that arrive at any time into one steady state per frame. The backend calls only
 * append to queues; sampleFrame then drains them, keys before axes because the axes are computed
 * from the held keys. Both queues work alike: the first change of a key or touch is applied and
 * blocks it for the frame, and its later events move to a deferred list that is swapped in as the
 * next queue. New events are appended behind the deferred ones, which keeps each key's and each
 * touch's events in order. The getters just read the result.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string>

namespace sb {

namespace {

// Indexed by Key; the names keyFromName accepts (besides the alias "enter").
constexpr std::array<std::string_view, size_t(Key::Count)> kKeyNames = {
    "space", "return", "escape", "backspace", "tab", "delete", "insert", "home", "end", "page up", "page down",
    "left", "right", "up", "down",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
};

constexpr float kAxisSpeed = 3.0f;  // units per second, towards the keys and back to 0

// Checks the key for the queueing calls as well as the getters, so in debug builds a bad key stops
// at the caller and not later in sampleFrame.
size_t index(Key key) {
    assert(key < Key::Count && "Key::Count is not a key");
    return size_t(key);
}

// Clamps at the target, so a large step cannot overshoot: from 0.9 towards 1 with step 0.3 the
// result is 1. At the target it stays put.
float moveTowards(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
    std::string lower(name);
    // std::tolower is undefined for negative values other than EOF, and a plain char can be
    // negative, hence the cast.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // An alias for input only: keyName(Key::Return) gives "return".
    if (lower == "enter") return Key::Return;
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == lower) return Key(i);
    return std::nullopt;
}

std::string_view keyName(Key key) { return kKeyNames[index(key)]; }

Input::Input() {
    // Each axis lists its negative pair first, then its positive pair. findAxis relies on
    // Horizontal being at 0 and Vertical at 1.
    m_axes[0] = Axis{{Key::Left, Key::A}, {Key::Right, Key::D}};
    m_axes[1] = Axis{{Key::Down, Key::S}, {Key::Up, Key::W}};
    // Room for a busy frame, so steady frames never grow these.
    m_keyEvents.reserve(64);
    // The deferred lists get the same room because they swap places with the queues every frame.
    m_keyDeferred.reserve(64);
    m_pointerEvents.reserve(64);
    m_pointerDeferred.reserve(64);
    m_pointerBlocked.reserve(16);
    m_touches.reserve(16);
}

void Input::pressKey(Key key) { m_keyEvents.push_back({Key(index(key)), true}); }
void Input::releaseKey(Key key) { m_keyEvents.push_back({Key(index(key)), false}); }

void Input::pointerDown(int id, glm::vec2 position) { m_pointerEvents.push_back({id, PointerKind::Down, position}); }
void Input::pointerMove(int id, glm::vec2 position) { m_pointerEvents.push_back({id, PointerKind::Move, position}); }
void Input::pointerUp(int id, glm::vec2 position) { m_pointerEvents.push_back({id, PointerKind::Up, position}); }
// The position is a filler: a cancelled touch keeps the place where it was last seen.
void Input::pointerCancel(int id) { m_pointerEvents.push_back({id, PointerKind::Cancel, glm::vec2(0)}); }

// Unlike keys and pointers this is not queued: of several values between two frames, the last one
// wins.
void Input::setAcceleration(glm::vec3 acceleration) { m_pendingAcceleration = acceleration; }

void Input::sampleFrame(double unscaledDt) {
    applyKeyEvents();
    applyPointerEvents();
    // Without a new reading, the previous acceleration stays in force.
    if (m_pendingAcceleration) {
        m_acceleration = *m_pendingAcceleration;
        m_pendingAcceleration.reset();
    }
    updateAxes(float(unscaledDt));
}

// Example: press, release, press of one key between two samples. The first frame takes the press
// and defers two events, the second takes the release and defers one, and the third takes the last
// press.
void Input::applyKeyEvents() {
    m_down.fill(false);
    m_up.fill(false);
    m_blocked.fill(false);
    m_keyDeferred.clear();
    for (const KeyEvent& e : m_keyEvents) {
        size_t k = size_t(e.key);
        if (m_blocked[k]) {
            // This key already changed this frame: the event (and every later one for
            // the key, to keep their order) waits for the next frame.
            m_keyDeferred.push_back(e);
            continue;
        }
        // Ignored events do not block the key, so a real change later in the same queue still
        // counts this frame.
        if (e.down == m_held[k]) continue;  // a repeat, or a release of a key not held
        m_held[k] = e.down;
        (e.down ? m_down : m_up)[k] = true;
        m_blocked[k] = true;
    }
    // The deferred events become the start of the next queue. The other list still holds the
    // handled events until it is cleared at the next sample.
    std::swap(m_keyEvents, m_keyDeferred);
}

Input::TouchState* Input::findTouch(int id) {
    for (TouchState& t : m_touches)
        if (t.touch.fingerId == id) return &t;
    return nullptr;
}

void Input::applyPointerEvents() {
    // Ended touches were listed for one frame already. They must go before new events are applied,
    // or a deferred Down with the same id would find the old touch and be taken for a move.
    std::erase_if(m_touches, [](const TouchState& t) {
        return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
    });
    for (TouchState& t : m_touches) {
        // Remembers where the touch was before this frame's events, so that several moves add up
        // to one delta.
        t.previous = t.touch.position;
        t.touch.phase = TouchPhase::Stationary;
    }

    // As for keys: a touch takes at most one of Began, Ended, Canceled per frame;
    // events after that wait, so a tap between two frames is seen as Began, then Ended.
    m_pointerBlocked.clear();
    m_pointerDeferred.clear();
    for (const PointerEvent& e : m_pointerEvents) {
        if (std::find(m_pointerBlocked.begin(), m_pointerBlocked.end(), e.id) != m_pointerBlocked.end()) {
            m_pointerDeferred.push_back(e);
            continue;
        }
        TouchState* t = findTouch(e.id);
        switch (e.kind) {
        case PointerKind::Down:
            if (t) {
                t->touch.position = e.position;  // a down we already know of: just a move
            } else {
                // The previous position starts at the touch point and later moves of this id are
                // deferred, so the delta in the Began frame is 0.
                m_touches.push_back({Touch{e.id, TouchPhase::Began, e.position, glm::vec2(0)}, e.position});
                m_pointerBlocked.push_back(e.id);
            }
            break;
        case PointerKind::Move:
            // A move without a touch, such as a mouse moving with no button down, is dropped and
            // does not change the mouse position.
            if (t) t->touch.position = e.position;
            break;
        case PointerKind::Up:
            if (t) {
                t->touch.position = e.position;
                // This phase is set before the delta is computed, so the last frame still reports
                // the movement up to the release.
                t->touch.phase = TouchPhase::Ended;
                m_pointerBlocked.push_back(e.id);
            }
            break;
        case PointerKind::Cancel:
            if (t) {
                t->touch.phase = TouchPhase::Canceled;
                m_pointerBlocked.push_back(e.id);
            }
            break;
        }
    }
    std::swap(m_pointerEvents, m_pointerDeferred);

    bool held = false;
    for (TouchState& t : m_touches) {
        t.touch.deltaPosition = t.touch.position - t.previous;
        // Only Stationary may become Moved; Began, Ended and Canceled must not be overwritten. A
        // touch that moves away and back within one frame stays Stationary.
        if (t.touch.phase == TouchPhase::Stationary && t.touch.deltaPosition != glm::vec2(0))
            t.touch.phase = TouchPhase::Moved;
        if (t.touch.phase != TouchPhase::Ended && t.touch.phase != TouchPhase::Canceled) held = true;
    }
    if (!m_touches.empty()) m_mousePosition = m_touches.front().touch.position;
    // The button follows all touches together. A second finger causes no new down, and lifting the
    // first while the second stays causes no up. If one touch ends in the frame another begins,
    // neither edge is reported.
    m_pointerDown = held && !m_pointerHeld;
    m_pointerUp = !held && m_pointerHeld;
    m_pointerHeld = held;
}

void Input::updateAxes(float dt) {
    for (Axis& a : m_axes) {
        float positive = (m_held[size_t(a.positive[0])] || m_held[size_t(a.positive[1])]) ? 1.0f : 0.0f;
        float negative = (m_held[size_t(a.negative[0])] || m_held[size_t(a.negative[1])]) ? 1.0f : 0.0f;
        // Keys for both directions cancel out to 0, and both keys of one direction still give 1.
        a.raw = positive - negative;
        // Example: value 0.6 with raw -1 has a negative product, so the value drops to 0 and then
        // moves by the step. With raw 0 there is no snap, just the gradual return.
        if (a.raw != 0 && a.value * a.raw < 0) a.value = 0;  // reversal: start from the middle
        // At 60 frames per second the step is 3 / 60 = 0.05, so going from 0 to full takes about
        // 20 frames.
        a.value = moveTowards(a.value, a.raw, kAxisSpeed * dt);
    }
}

bool Input::getKey(Key key) const { return m_held[index(key)]; }
bool Input::getKeyDown(Key key) const { return m_down[index(key)]; }
bool Input::getKeyUp(Key key) const { return m_up[index(key)]; }

// Names are compared exactly, so case matters here, unlike in keyFromName.
const Input::Axis* Input::findAxis(std::string_view name) const {
    if (name == "Horizontal") return &m_axes[0];
    if (name == "Vertical") return &m_axes[1];
    assert(false && "unknown input axis: the axes are \"Horizontal\" and \"Vertical\"");
    return nullptr;
}

float Input::getAxis(std::string_view name) const {
    const Axis* a = findAxis(name);
    return a ? a->value : 0.0f;
}

float Input::getAxisRaw(std::string_view name) const {
    const Axis* a = findAxis(name);
    return a ? a->raw : 0.0f;
}

const Touch& Input::getTouch(int index) const {
    assert(index >= 0 && index < touchCount() && "touch index out of range: check touchCount()");
    // With asserts compiled out, a bad index returns this default touch. It is static because the
    // function returns a reference; its phase reads as Began.
    static const Touch kNone{};
    if (index < 0 || index >= touchCount()) return kNone;
    return m_touches[size_t(index)].touch;
}

bool Input::getMouseButton(int button) const { return button == 0 && m_pointerHeld; }
bool Input::getMouseButtonDown(int button) const { return button == 0 && m_pointerDown; }
bool Input::getMouseButtonUp(int button) const { return button == 0 && m_pointerUp; }

}  // namespace sb
