/*
 * Tests a point against the rectangle laid out around the pivot, edges included, and multiplies
 * alpha through the panels from the widget's own object up to the root.
 */
#include "engine/ui/UiWidget.h"

#include "engine/ui/UiPanel.h"

namespace sb {

bool UiWidget::containsLocal(glm::vec2 p) const {
    const float left = -pivot.x * width, bottom = -pivot.y * height;
    return p.x >= left && p.x <= left + width && p.y >= bottom && p.y <= bottom + height;
}

float UiWidget::finalAlpha() const {
    float a = color.a;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (const auto* panel = o->getComponent<UiPanel>()) a *= panel->alpha;
    return a;
}

}  // namespace sb
