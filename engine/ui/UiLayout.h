#pragma once
// Where a UI element sits in its parent, and how a row or column lays out its
// children. The UiKit puts one on every element it makes; game code that changes an
// element's size calls apply() to put it (and any rows around it) back in place.
//
// Places: the element is pinned to one of nine points of its parent's rectangle
// (`anchor`: corners, edge middles, centre) and moved by `margin` inward from the
// edges it is pinned to, and right and up along an axis it is centred on:
// {TopRight, {24, 24}} keeps 24 units between the element and its parent's top and
// right edges. Directly under a UiCanvas the parent's rectangle is the window; the
// element's widget then carries the anchor, so the canvas keeps it pinned when the
// window changes shape (a centred one stays where it is put).
//
// Rows (left to right) and columns (top to bottom) place their active children one
// after the other, `spacing` apart, centred on themselves, and take the size of what
// they hold; an inactive child takes no room (call apply() on the row after showing
// or hiding one). A child of a row keeps its own place fields but the row decides
// where it goes.
//
// `fillParent` makes the element its parent's size less `inset` on each side (a
// button's text, a bar's fill); it is ignored inside a row or column.
//
// Sizes are those of the object's own widget (UiWidget, UiSprite, UiLabel); an
// element without one counts as a point. The layout assumes centred pivots.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiWidget.h"

namespace sb {

enum class UiFlow { None, Row, Column };

class UiLayout : public Component {
    SB_COMPONENT(UiLayout)
public:
    static void describe(TypeBuilder<UiLayout>& t) {
        t.field("anchor", &UiLayout::anchor).field("margin", &UiLayout::margin);
        t.field("flow", &UiLayout::flow).field("spacing", &UiLayout::spacing);
        t.field("fillParent", &UiLayout::fillParent).field("inset", &UiLayout::inset);
        t.operation("Apply", &UiLayout::apply);
    }

    // Lays this element and what is below it out again, then the rows and columns
    // that hold it (their size may have changed with it).
    void apply();

    UiAnchor anchor = UiAnchor::Center;  // None counts as Center
    glm::vec2 margin{0};                 // canvas units, see the banner
    UiFlow flow = UiFlow::None;
    float spacing = 0;                   // between children of a row or column
    bool fillParent = false;
    glm::vec2 inset{0};                  // with fillParent: kept free on each side

private:
    void layoutSubtree();
    void arrangeChildren();
    void placeInParent();
};

// The offset from an anchor point of a rectangle to the centre of an element of
// `size` pinned there with `margin` (see UiLayout's banner).
glm::vec2 anchoredOffset(UiAnchor anchor, glm::vec2 margin, glm::vec2 size);
// The direction of an anchor from a rectangle's centre: x and y each -1, 0 or 1.
glm::vec2 anchorDirection(UiAnchor anchor);

}  // namespace sb
