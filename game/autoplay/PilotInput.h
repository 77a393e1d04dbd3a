#pragma once
// What a pilot may do: the events a player's device produces (keys, touches, tilt,
// typed text), nothing else. Pilots write them into a PilotInput; the autoplay's driver (an
// InputFeeder) hands each to the engine's input when its frame comes, the same way
// a device backend does. Main thread only.
//
// A gesture that spans frames (a tap, a swipe) is written at once with frame delays:
// delay 0 goes to the input before the next frame samples it, delay 1 one frame
// later, and so on.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Input.h"

namespace sb {
class World;
}

namespace game {

struct PilotEvent {
    enum class Kind : uint8_t { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Acceleration, Text };
    Kind kind = Kind::Acceleration;
    int delayFrames = 0;            // frames to wait before the event reaches the input
    sb::Key key = sb::Key::Space;   // KeyDown, KeyUp
    int pointer = 0;                // Pointer*
    glm::vec2 position{0};          // Pointer*: pixels, origin bottom-left
    glm::vec3 acceleration{0, 0, -1};  // Acceleration: in g, device axes
    std::string text;               // Text: typed into the selected text field, as a keyboard does

    bool operator==(const PilotEvent&) const = default;
};

class PilotInput {
public:
    // A finger down and up at `position` one frame later: a press and a click.
    void tap(glm::vec2 position, int delayFrames = 0);
    // A drag of `offset` pixels from `from` over three frames, then up.
    void swipe(glm::vec2 from, glm::vec2 offset, int delayFrames = 0);
    // The device tilted: acceleration x in g (right is positive), flat screen-up otherwise.
    void tilt(float x);
    void keyDown(sb::Key key, int delayFrames = 0);
    void keyUp(sb::Key key, int delayFrames = 0);
    void type(std::string text, int delayFrames = 0);

    const std::vector<PilotEvent>& events() const { return m_events; }
    void clear() { m_events.clear(); }

private:
    int nextPointer();

    std::vector<PilotEvent> m_events;
    int m_pointer = 0;  // pointer ids of the pilot's touches cycle 200..215
};

// Hands pilot events to the engine's input when their frame comes.
class InputFeeder {
public:
    // Queues `events` (their delays count from now).
    void add(const std::vector<PilotEvent>& events);
    // Delivers the events that are due to the world's input (text to its selected
    // text field, as the window's text events go) and counts a frame; called once per
    // frame before the next sample.
    void deliver(sb::World& world);
    bool idle() const { return m_waiting.empty(); }

private:
    std::vector<PilotEvent> m_waiting;  // delays relative to the next deliver()
};

}  // namespace game
