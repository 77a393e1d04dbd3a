/*
 * Turns a pilot's gestures into events with frame delays, and plays them into the engine's input
 * frame by frame. PilotInput only records; InputFeeder copies the records into its queue, counts
 * their delays down on each deliver and passes on the ones that are due. The same list added twice
 * would be played twice, so it has to be cleared between adds.
 */
#include "game/autoplay/PilotInput.h"

#include "engine/core/World.h"
#include "engine/ui/UiTextInput.h"

namespace game {

int PilotInput::nextPointer() {
    // Stepping first makes 201 the first id, and 200 comes after 215. Gestures that overlap in
    // time get different fingers unless sixteen others lie between them.
    m_pointer = (m_pointer + 1) % 16;
    return 200 + m_pointer;
}

void PilotInput::tap(glm::vec2 position, int delayFrames) {
    const int id = nextPointer();
    m_events.push_back({PilotEvent::Kind::PointerDown, delayFrames, sb::Key::Space, id, position});
    m_events.push_back({PilotEvent::Kind::PointerUp, delayFrames + 1, sb::Key::Space, id, position});
}

void PilotInput::swipe(glm::vec2 from, glm::vec2 offset, int delayFrames) {
    const int id = nextPointer();
    m_events.push_back({PilotEvent::Kind::PointerDown, delayFrames, sb::Key::Space, id, from});
    // An offset of 30 pixels moves the finger to 10, 20 and 30 on the three frames after the
    // press; it lifts there one frame later.
    for (int step = 1; step <= 3; ++step)
        m_events.push_back({PilotEvent::Kind::PointerMove, delayFrames + step, sb::Key::Space, id,
                            from + offset * (float(step) / 3.0f)});
    m_events.push_back({PilotEvent::Kind::PointerUp, delayFrames + 4, sb::Key::Space, id, from + offset});
}

void PilotInput::tilt(float x) {
    PilotEvent e;
    e.kind = PilotEvent::Kind::Acceleration;
    e.acceleration = {x, 0.0f, -1.0f};
    m_events.push_back(e);
}

void PilotInput::keyDown(sb::Key key, int delayFrames) {
    m_events.push_back({PilotEvent::Kind::KeyDown, delayFrames, key});
}

void PilotInput::keyUp(sb::Key key, int delayFrames) {
    m_events.push_back({PilotEvent::Kind::KeyUp, delayFrames, key});
}

void PilotInput::type(std::string text, int delayFrames) {
    PilotEvent e;
    e.kind = PilotEvent::Kind::Text;
    e.delayFrames = delayFrames;
    e.text = std::move(text);
    m_events.push_back(std::move(e));
}

void InputFeeder::add(const std::vector<PilotEvent>& events) {
    m_waiting.insert(m_waiting.end(), events.begin(), events.end());
}

void InputFeeder::deliver(sb::World& world) {
    sb::Input& input = world.input();
    // Due events go in the order they were written; the rest wait one frame less.
    size_t kept = 0;
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        PilotEvent& e = m_waiting[i];
        // A delay of 2 is counted down on two calls and delivered on the third.
        if (e.delayFrames > 0) {
            --e.delayFrames;
            // Waiting events close up towards the front in their order; the check avoids moving an
            // event onto itself.
            if (kept != i) m_waiting[kept] = std::move(e);
            ++kept;
            continue;
        }
        switch (e.kind) {
        case PilotEvent::Kind::KeyDown: input.pressKey(e.key); break;
        case PilotEvent::Kind::KeyUp: input.releaseKey(e.key); break;
        case PilotEvent::Kind::PointerDown: input.pointerDown(e.pointer, e.position); break;
        case PilotEvent::Kind::PointerMove: input.pointerMove(e.pointer, e.position); break;
        case PilotEvent::Kind::PointerUp: input.pointerUp(e.pointer, e.position); break;
        case PilotEvent::Kind::Acceleration: input.setAcceleration(e.acceleration); break;
        case PilotEvent::Kind::Text:
            // With no field selected the text is dropped, so the tap that selects the field must
            // be delivered earlier.
            if (sb::UiTextInput* field = sb::selectedTextInput(world)) field->typeText(e.text);
            break;
        }
    }
    m_waiting.resize(kept);
}

}  // namespace game
