#pragma once
// The root of a UI tree: a virtual resolution that is scaled uniformly to fit the
// window, so a layout made for referenceWidth x referenceHeight stays whole on any
// window (the shorter side decides; the other side shows more). Canvas units have
// their origin at the centre of the screen, x right, y up; the canvas object's
// local space is canvas space, and widgets are placed in local units beneath it.
// Every frame (update) the canvas moves its anchored widgets to their screen points.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Screen.h"

namespace sb {

class UiCanvas : public Component {
    SB_COMPONENT(UiCanvas)
public:
    static void describe(TypeBuilder<UiCanvas>& t) {
        t.field("referenceWidth", &UiCanvas::referenceWidth).field("referenceHeight", &UiCanvas::referenceHeight);
        t.field("sortOrder", &UiCanvas::sortOrder);
    }

    // Pixels per canvas unit for a window.
    float scaleFor(const Screen& screen) const;
    // The window's size in canvas units.
    glm::vec2 sizeFor(const Screen& screen) const;
    glm::vec2 screenToCanvas(glm::vec2 pixels, const Screen& screen) const;
    glm::vec2 canvasToScreen(glm::vec2 units, const Screen& screen) const;
    // A screen point as a world point on the canvas plane, and as a point in the
    // local space of `t` (a widget or any object under the canvas).
    glm::vec3 screenToWorld(glm::vec2 pixels, const Screen& screen) const;
    glm::vec2 screenToLocal(glm::vec2 pixels, const Screen& screen, const class Transform& t) const;
    glm::vec2 worldToScreen(const glm::vec3& world, const Screen& screen) const;
    // The canvas point of an anchor (UiAnchor::None: the centre).
    glm::vec2 anchorPoint(int anchor, const Screen& screen) const;

    // Moves the anchored widgets below the canvas to their points (run each frame).
    void applyAnchors(const Screen& screen);
    void update() override;

    float referenceWidth = 1280;   // canvas units the layout is made for
    float referenceHeight = 720;
    int sortOrder = 0;             // canvases with a higher order are above
};

}  // namespace sb
