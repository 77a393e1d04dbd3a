#pragma once
// What a component implements to receive pointer events from the UiSystem. A
// component derives from sb::Component and PointerHandler; the UiSystem finds it on
// the object under the pointer or the nearest ancestor that has one.
//
// Order for one pointer: onPointerDown on the press target; once the pointer has
// moved beyond the drag threshold, onBeginDrag / onDrag (every moving frame) /
// onEndDrag on the drag target (the nearest object from the press point up that
// handlesDrag()); then onPointerUp on the press target, and onPointerClick when
// the pointer was released over the same target and no drag began.

#include <glm/vec2.hpp>

namespace sb {

class GameObject;
class UiCanvas;

struct PointerEvent {
    int pointerId = 0;
    glm::vec2 screenPosition{0};       // pixels, origin bottom-left
    glm::vec2 screenDelta{0};          // movement since the previous event of this pointer
    glm::vec2 pressScreenPosition{0};  // where the pointer went down
    const UiCanvas* canvas = nullptr;  // the canvas of the press; null for a 3D object
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    // Drags go to the nearest handler (from the press target up) that says yes here.
    virtual bool handlesDrag() const { return false; }
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
};

}  // namespace sb
