#pragma once
// A knob the pointer drags: on press and while dragged, `target` (the knob; this
// object when not set) follows the pointer in its parent's space, held within
// clampRadius of restPosition; released, it springs back to restPosition
// (exponential approach at `strength` per second, snapping when it is closer than
// a thousandth of the radius). output() is the knob's offset from rest divided by
// the radius, each axis in [-1, 1]; it is 0 once the knob is back. The touch area
// is the widget on this object (the stick's base). Derived components (the
// on-screen stick) read output() or override onKnobMoved.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/PointerHandler.h"

namespace sb {

class UiDragObject : public Component, public PointerHandler {
    SB_COMPONENT(UiDragObject)
public:
    static void describe(TypeBuilder<UiDragObject>& t) { describeDrag(t); }
    template <class T>
    static void describeDrag(TypeBuilder<T>& t) {
        t.field("target", &UiDragObject::target).field("clampRadius", &UiDragObject::clampRadius);
        t.field("restPosition", &UiDragObject::restPosition).field("strength", &UiDragObject::strength);
        t.field("ignoreTimeScale", &UiDragObject::ignoreTimeScale);
    }

    GameObject& knob() const;
    glm::vec2 output() const { return m_output; }
    bool dragging() const { return m_dragging; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    bool handlesDrag() const override { return true; }
    void onDrag(const PointerEvent& e) override;
    void update() override;
    void onDisable() override;

    Ref<GameObject> target;            // the knob; empty: this object
    float clampRadius = 100;           // local units of the knob's parent; must be above 0
    glm::vec3 restPosition{0};         // the knob's local rest position
    float strength = 12;               // spring-back rate, per second
    bool ignoreTimeScale = true;

protected:
    // After every move of the knob, with the new output.
    virtual void onKnobMoved(glm::vec2 output) { (void)output; }

private:
    void follow(const PointerEvent& e);
    void placeKnob(glm::vec2 offset);  // offset from rest, clamped to the radius
    int m_pointer = 0;
    bool m_dragging = false;
    glm::vec2 m_output{0};
};

}  // namespace sb
