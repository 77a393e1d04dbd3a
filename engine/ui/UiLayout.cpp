#include "engine/ui/UiLayout.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

namespace sb {

namespace {

glm::vec2 sizeOf(const GameObject& o) {
    const auto* w = o.getComponent<UiWidget>();
    return w ? glm::vec2(w->width, w->height) : glm::vec2(0);
}

void setCentre(GameObject& o, glm::vec2 centre) {
    // The object's origin is its pivot; a centred pivot puts it at the centre.
    const auto* w = o.getComponent<UiWidget>();
    const glm::vec2 at = centre - (w ? w->localCenter() : glm::vec2(0));
    Transform& t = o.transform();
    const glm::vec3 local(at, t.localPosition().z);
    if (local != t.localPosition()) t.setLocalPosition(local);
}

UiLayout* flowOf(GameObject* o) {
    if (!o) return nullptr;
    auto* l = o->getComponent<UiLayout>();
    return l && l->flow != UiFlow::None ? l : nullptr;
}

}  // namespace

glm::vec2 anchorDirection(UiAnchor anchor) {
    switch (anchor) {
    case UiAnchor::TopLeft: return {-1, 1};
    case UiAnchor::Top: return {0, 1};
    case UiAnchor::TopRight: return {1, 1};
    case UiAnchor::Left: return {-1, 0};
    case UiAnchor::Right: return {1, 0};
    case UiAnchor::BottomLeft: return {-1, -1};
    case UiAnchor::Bottom: return {0, -1};
    case UiAnchor::BottomRight: return {1, -1};
    case UiAnchor::None:
    case UiAnchor::Center: break;
    }
    return {0, 0};
}

glm::vec2 anchoredOffset(UiAnchor anchor, glm::vec2 margin, glm::vec2 size) {
    const glm::vec2 d = anchorDirection(anchor);
    glm::vec2 out;
    for (int i = 0; i < 2; ++i) out[i] = d[i] == 0 ? margin[i] : -d[i] * (margin[i] + 0.5f * size[i]);
    return out;
}

void UiLayout::apply() {
    layoutSubtree();
    // A row or column holding this element may have grown or shrunk with it.
    for (GameObject* p = gameObject().parent(); UiLayout* f = flowOf(p); p = p->parent()) {
        f->arrangeChildren();
        f->placeInParent();
    }
}

void UiLayout::layoutSubtree() {
    GameObject& o = gameObject();
    GameObject* parent = o.parent();
    if (fillParent && parent && !flowOf(parent))
        if (auto* w = o.getComponent<UiWidget>()) {
            const glm::vec2 s = glm::max(sizeOf(*parent) - 2.0f * inset, glm::vec2(0));
            w->width = s.x;
            w->height = s.y;
        }
    // Children first where this is a row (its size is theirs), after its own size
    // otherwise (theirs may follow from it). By index: laying out adds no children.
    for (size_t i = 0; i < o.childCount(); ++i)
        if (auto* l = o.child(i)->getComponent<UiLayout>()) l->layoutSubtree();
    if (flow != UiFlow::None) arrangeChildren();
    placeInParent();
}

void UiLayout::arrangeChildren() {
    GameObject& o = gameObject();
    const bool row = flow == UiFlow::Row;
    float length = 0, across = 0;
    int count = 0;
    for (size_t i = 0; i < o.childCount(); ++i) {
        const GameObject& c = *o.child(i);
        if (!c.activeSelf()) continue;
        const glm::vec2 s = sizeOf(c);
        length += row ? s.x : s.y;
        across = std::max(across, row ? s.y : s.x);
        ++count;
    }
    if (count > 1) length += spacing * float(count - 1);
    // Rows run left to right, columns top to bottom, both centred on this element.
    float at = -0.5f * length;
    for (size_t i = 0; i < o.childCount(); ++i) {
        GameObject& c = *o.child(i);
        if (!c.activeSelf()) continue;
        const glm::vec2 s = sizeOf(c);
        const float extent = row ? s.x : s.y;
        setCentre(c, row ? glm::vec2(at + 0.5f * extent, 0) : glm::vec2(0, -(at + 0.5f * extent)));
        at += extent + spacing;
    }
    if (auto* w = o.getComponent<UiWidget>()) {
        w->width = row ? length : across;
        w->height = row ? across : length;
    }
}

void UiLayout::placeInParent() {
    GameObject& o = gameObject();
    GameObject* parent = o.parent();
    if (!parent || flowOf(parent)) return;  // a row or column places its children
    const glm::vec2 offset = anchoredOffset(anchor, margin, sizeOf(o));
    const bool centred = anchorDirection(anchor) == glm::vec2(0);
    if (const auto* canvas = parent->getComponent<UiCanvas>()) {
        // Pinned to the window: the canvas moves it when the window changes shape.
        if (auto* w = o.getComponent<UiWidget>()) {
            w->anchor = centred ? UiAnchor::None : anchor;
            w->anchorOffset = centred ? glm::vec2(0) : offset;
        }
        setCentre(o, canvas->anchorPoint(int(anchor), screenOf(world())) + offset);
        return;
    }
    const auto* pw = parent->getComponent<UiWidget>();
    const glm::vec2 centre = pw ? pw->localCenter() : glm::vec2(0);
    setCentre(o, centre + anchorDirection(anchor) * 0.5f * sizeOf(*parent) + offset);
}

}  // namespace sb
