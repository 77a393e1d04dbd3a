/*
 * Converts between screen pixels, canvas units with their origin at the centre, and world space,
 * and pins anchored widgets to the canvas edges. All conversions share the one factor from
 * scaleFor, so going to the canvas and back gives the same point. Anchors are applied again on
 * every update and so follow a change of screen size.
 */
#include "engine/ui/UiCanvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiWidget.h"

namespace sb {

// The smaller ratio wins, so the whole reference area fits on the screen. A 1280 x 720 reference
// on a 1600 x 720 screen gives min(1.25, 1) = 1 and a canvas 1600 units wide. The lower bounds of
// 1 prevent a zero scale or a division by zero.
float UiCanvas::scaleFor(const Screen& screen) const {
    const float sx = float(std::max(screen.width, 1)) / std::max(referenceWidth, 1.0f);
    const float sy = float(std::max(screen.height, 1)) / std::max(referenceHeight, 1.0f);
    return std::min(sx, sy);
}

glm::vec2 UiCanvas::sizeFor(const Screen& screen) const {
    return glm::vec2(float(screen.width), float(screen.height)) / scaleFor(screen);
}

glm::vec2 UiCanvas::screenToCanvas(glm::vec2 pixels, const Screen& screen) const {
    const glm::vec2 half(0.5f * float(screen.width), 0.5f * float(screen.height));
    return (pixels - half) / scaleFor(screen);
}

glm::vec2 UiCanvas::canvasToScreen(glm::vec2 units, const Screen& screen) const {
    const glm::vec2 half(0.5f * float(screen.width), 0.5f * float(screen.height));
    return units * scaleFor(screen) + half;
}

glm::vec3 UiCanvas::screenToWorld(glm::vec2 pixels, const Screen& screen) const {
    return transform().transformPoint(glm::vec3(screenToCanvas(pixels, screen), 0.0f));
}

glm::vec2 UiCanvas::screenToLocal(glm::vec2 pixels, const Screen& screen, const Transform& t) const {
    return glm::vec2(t.inverseTransformPoint(screenToWorld(pixels, screen)));
}

glm::vec2 UiCanvas::worldToScreen(const glm::vec3& world, const Screen& screen) const {
    return canvasToScreen(glm::vec2(transform().inverseTransformPoint(world)), screen);
}

glm::vec2 UiCanvas::anchorPoint(int anchor, const Screen& screen) const {
    const glm::vec2 h = 0.5f * sizeFor(screen);
    switch (UiAnchor(anchor)) {
    case UiAnchor::TopLeft: return {-h.x, h.y};
    case UiAnchor::Top: return {0, h.y};
    case UiAnchor::TopRight: return {h.x, h.y};
    case UiAnchor::Left: return {-h.x, 0};
    case UiAnchor::Right: return {h.x, 0};
    case UiAnchor::BottomLeft: return {-h.x, -h.y};
    case UiAnchor::Bottom: return {0, -h.y};
    case UiAnchor::BottomRight: return {h.x, -h.y};
    case UiAnchor::None:
    case UiAnchor::Center: break;
    }
    return {0, 0};
}

namespace {
// A parent is placed before its children, because moving it moves them too and their local
// positions depend on where it ends up. An inactive object is skipped with its whole subtree.
void anchorTree(const UiCanvas& canvas, GameObject& o, const Screen& screen) {
    if (!o.activeInHierarchy()) return;
    if (auto* w = o.getComponent<UiWidget>(); w && w->enabled() && w->anchor != UiAnchor::None) {
        const glm::vec2 p = canvas.anchorPoint(int(w->anchor), screen) + w->anchorOffset;
        const glm::vec3 world = canvas.transform().transformPoint(glm::vec3(p, 0.0f));
        Transform& t = o.transform();
        glm::vec3 local = t.parent() ? t.parent()->inverseTransformPoint(world) : world;
        // Anchoring sets x and y only; the widget keeps its own depth.
        local.z = t.localPosition().z;
        // A widget already in place is not written again.
        if (local != t.localPosition()) t.setLocalPosition(local);
    }
    for (size_t i = 0; i < o.childCount(); ++i) anchorTree(canvas, *o.child(i), screen);
}
}  // namespace

void UiCanvas::applyAnchors(const Screen& screen) {
    for (size_t i = 0; i < gameObject().childCount(); ++i) anchorTree(*this, *gameObject().child(i), screen);
}

void UiCanvas::update() { applyAnchors(screenOf(world())); }

}  // namespace sb
