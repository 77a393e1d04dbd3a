#include "engine/ui/UiDragObject.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

namespace sb {

GameObject& UiDragObject::knob() const {
    if (GameObject* t = target.get()) return *t;
    return gameObject();
}

void UiDragObject::placeKnob(glm::vec2 offset) {
    assert(clampRadius > 0 && "UiDragObject needs a clampRadius above 0");
    const float r = clampRadius > 0 ? clampRadius : 1.0f;
    const float len = glm::length(offset);
    if (len > r) offset *= r / len;
    knob().transform().setLocalPosition(restPosition + glm::vec3(offset, 0.0f));
    m_output = glm::clamp(offset / r, glm::vec2(-1.0f), glm::vec2(1.0f));
    onKnobMoved(m_output);
}

void UiDragObject::follow(const PointerEvent& e) {
    if (!e.canvas) return;
    Transform& k = knob().transform();
    Transform* parent = k.parent();
    const Screen screen = screenOf(world());
    const glm::vec3 point = e.canvas->screenToWorld(e.screenPosition, screen);
    const glm::vec2 p(parent ? parent->inverseTransformPoint(point) : point);
    placeKnob(p - glm::vec2(restPosition));
}

void UiDragObject::onPointerDown(const PointerEvent& e) {
    m_dragging = true;
    m_pointer = e.pointerId;
    follow(e);
}

void UiDragObject::onDrag(const PointerEvent& e) {
    if (m_dragging && e.pointerId == m_pointer) follow(e);
}

void UiDragObject::onPointerUp(const PointerEvent& e) {
    if (e.pointerId == m_pointer) m_dragging = false;
}

void UiDragObject::onDisable() { m_dragging = false; }

void UiDragObject::update() {
    if (m_dragging) return;
    const glm::vec2 offset = glm::vec2(knob().transform().localPosition() - restPosition);
    if (offset == glm::vec2(0) && m_output == glm::vec2(0)) return;
    const Time& time = world().time();
    const double dt = ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
    glm::vec2 next = offset * float(std::exp(-double(strength) * dt));
    if (glm::length(next) < 0.001f * clampRadius) next = glm::vec2(0);
    placeKnob(next);
}

}  // namespace sb
