/*
 * Moves the content object by the pointer's travel and can put it back. The rest position is taken
 * once, by whichever of start, a drag or a reset comes first. A start that follows a drag
 * therefore cannot overwrite it with the dragged place.
 */
#include "engine/ui/UiScrollView.h"

#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiWidget.h"

namespace sb {

GameObject* UiScrollView::contentObject() const {
    if (GameObject* c = content.get()) return c;
    return gameObject().childCount() > 0 ? gameObject().child(0) : nullptr;
}

void UiScrollView::awake() {
    // Clipping also makes the hit search skip the children when the pointer is outside.
    if (auto* w = getComponent<UiWidget>()) w->clipChildren = true;
}

void UiScrollView::keepRestPosition() {
    if (m_haveRest) return;
    if (GameObject* c = contentObject()) {
        m_restPosition = c->transform().localPosition();
        m_haveRest = true;
    }
}

void UiScrollView::resetPosition() {
    keepRestPosition();
    if (GameObject* c = contentObject()) c->transform().setLocalPosition(m_restPosition);
}

void UiScrollView::onDrag(const PointerEvent& e) {
    GameObject* c = contentObject();
    if (!c || !e.canvas) return;
    keepRestPosition();
    const Screen screen = screenOf(world());
    Transform* parent = c->transform().parent();
    if (!parent) return;
    const glm::vec2 now = e.canvas->screenToLocal(e.screenPosition, screen, *parent);
    // Both points go through the content's parent, the space localPosition is in, so their
    // difference can be added directly.
    const glm::vec2 before = e.canvas->screenToLocal(e.screenPosition - e.screenDelta, screen, *parent);
    glm::vec2 d = now - before;
    if (movement == UiScrollMovement::Horizontal) d.y = 0;
    if (movement == UiScrollMovement::Vertical) d.x = 0;
    c->transform().setLocalPosition(c->transform().localPosition() + glm::vec3(d, 0.0f));
}

}  // namespace sb
