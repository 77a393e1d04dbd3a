#pragma once
// The rectangle of a UI element: size, pivot, depth, colour and anchoring, in the
// local units of its object's Transform under a UiCanvas. Labels and sprites are
// widgets; an interactive component (button, toggle, slider ...) uses the widget on
// its own object (or a child's, see PointerHandler) as its touch area.
//
// Drawing order and touch order: a widget is above another when its enclosing
// panel's depth is higher, then its own depth, then when it comes later in the
// hierarchy. Only enabled widgets of active objects with raycastTarget set take
// touches; a widget with clipChildren limits the touches of its descendants to its
// own rectangle (scroll views set it).

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb {

enum class UiAnchor { None, TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class UiWidget : public Component {
    SB_COMPONENT(UiWidget)
public:
    static void describe(TypeBuilder<UiWidget>& t) { describeWidget(t); }
    template <class T>
    static void describeWidget(TypeBuilder<T>& t) {
        t.field("width", &UiWidget::width).field("height", &UiWidget::height).field("pivot", &UiWidget::pivot);
        t.field("depth", &UiWidget::depth).field("color", &UiWidget::color);
        t.field("raycastTarget", &UiWidget::raycastTarget).field("clipChildren", &UiWidget::clipChildren);
        t.field("anchor", &UiWidget::anchor).field("anchorOffset", &UiWidget::anchorOffset);
    }

    // Local rectangle: x from -pivot.x*width to (1-pivot.x)*width, y likewise.
    bool containsLocal(glm::vec2 p) const;
    glm::vec2 localCenter() const { return {(0.5f - pivot.x) * width, (0.5f - pivot.y) * height}; }
    // Colour alpha times the alpha of every enclosing panel.
    float finalAlpha() const;

    float width = 100;                // local units
    float height = 100;
    glm::vec2 pivot{0.5f, 0.5f};      // 0,0 bottom-left .. 1,1 top-right
    int depth = 0;                    // order among widgets of one panel
    glm::vec4 color{1.0f};            // rgba 0..1
    bool raycastTarget = true;        // takes touches (labels default to false)
    bool clipChildren = false;        // descendants take touches only inside this rectangle
    UiAnchor anchor = UiAnchor::None; // pins the object to that point of the screen ...
    glm::vec2 anchorOffset{0};        // ... plus this offset, in canvas units
};

}  // namespace sb
