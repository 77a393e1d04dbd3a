/*
 * Turns touches into handler calls. Each pump matches touches to stored pointer states by finger
 * id: press runs a hit test and fixes the press and drag targets, move feeds the drag target, and
 * release ends the drag and decides on a click. Targets stay as chosen at the press, even when the
 * pointer later leaves them. The hit test ranks widgets across the outer canvases and falls back
 * to the world picker. A tap skips the hit test and the pointer list and calls the handlers
 * directly.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiWidget.h"

namespace sb {

UiSystem& UiSystem::install(World& world) {
    return world.ensureSubsystem<UiSystem>(world);
}

UiSystem* UiSystem::find(const World& world) { return world.subsystem<UiSystem>(); }

Screen screenOf(const World& world) {
    if (const UiSystem* s = UiSystem::find(world)) return s->screen();
    return Screen{};
}

void forEachPointerHandler(GameObject& object, const std::function<void(PointerHandler&)>& fn) {
    // By index up to the count at the start: a handler may add components.
    const size_t n = object.componentCount();
    // Components added by a handler wait for the next event; the second bound covers a handler
    // that removes some.
    for (size_t i = 0; i < n && i < object.componentCount(); ++i) {
        Component* c = object.componentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(c)) fn(*h);
    }
}

// Press and drag targets can differ. With a button inside a scroll view, the press goes to the
// button while the drag search passes over it, as it does not handle drags, and ends at the scroll
// view.
GameObject* pointerTargetFrom(GameObject* object, bool forDrag) {
    for (GameObject* o = object; o; o = o->parent()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->componentAt(i);
            if (!c->isActiveAndEnabled()) continue;
            auto* h = dynamic_cast<PointerHandler*>(c);
            if (h && (!forDrag || h->handlesDrag())) return o;
        }
    }
    return nullptr;
}

namespace {

using Order = std::tuple<int, int, int, int>;  // canvas order, panel depth, widget depth, hierarchy index

// Walks one canvas depth first and keeps the hit with the greatest key. Tuples compare from the
// left, so canvas order 1 beats order 0 whatever the panel depths, and the hierarchy index matters
// only when the other three are equal.
struct HitSearch {
    const UiCanvas* canvas;
    glm::vec3 world;  // the point on the canvas plane
    int index = 0;
    std::optional<Order> best;
    UiSystem::Hit hit;

    void visit(GameObject& o, int panelDepth) {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        // The nearest enabled panel sets the depth for its whole subtree; it replaces an outer
        // panel's depth and is not added to it.
        if (auto* panel = o.getComponent<UiPanel>(); panel && panel->enabled()) panelDepth = panel->depth;
        // Taken before the children are visited, so at equal depths a child beats its parent and a
        // later sibling beats an earlier one.
        const int order = index++;
        UiWidget* widget = nullptr;  // the first enabled one
        for (size_t i = 0; i < o.componentCount() && !widget; ++i)
            if (auto* w = dynamic_cast<UiWidget*>(o.componentAt(i)); w && w->enabled()) widget = w;
        if (widget) {
            const bool inside = widget->containsLocal(glm::vec2(o.transform().inverseTransformPoint(world)));
            if (inside && widget->raycastTarget) {
                Order key{canvas->sortOrder, panelDepth, widget->depth, order};
                if (!best || key > *best) {
                    best = key;
                    hit = {widget, &o, const_cast<UiCanvas*>(canvas)};
                }
            }
            // A clipping widget hides its whole subtree from points outside it, even when it is no
            // raycast target itself. Without clipping, children that stick out can still be hit.
            if (widget->clipChildren && !inside) return;
        }
        for (size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i), panelDepth);
    }
};

}  // namespace

std::optional<UiSystem::Hit> UiSystem::hitTest(glm::vec2 screenPixels) const {
    std::optional<Order> best;
    Hit bestHit;
    for (UiCanvas* canvas : m_world.findObjectsOfType<UiCanvas>()) {
        if (!canvas->enabled()) continue;
        GameObject* parent = canvas->gameObject().parent();
        if (parent && parent->getComponentInParent<UiCanvas>()) continue;  // nested: searched with its outer canvas
        HitSearch s{canvas, canvas->screenToWorld(screenPixels, m_screen)};
        s.visit(canvas->gameObject(), 0);
        // The index restarts for each canvas. On a full tie the canvas found first keeps the hit.
        if (s.best && (!best || *s.best > *best)) {
            best = s.best;
            bestHit = s.hit;
        }
    }
    if (best) return bestHit;
    if (m_picker)
        if (GameObject* o = m_picker(screenPixels)) return Hit{nullptr, o, nullptr};
    return std::nullopt;
}

PointerEvent UiSystem::eventFor(const PointerState& p, glm::vec2 position, glm::vec2 delta) const {
    PointerEvent e;
    e.pointerId = p.id;
    e.screenPosition = position;
    e.screenDelta = delta;
    e.pressScreenPosition = p.pressPosition;
    // The raw canvas pointer is passed on only while the Ref to its object still holds; otherwise
    // handlers get null.
    e.canvas = p.canvasObject ? p.canvas : nullptr;
    return e;
}

void UiSystem::press(int id, glm::vec2 position) {
    PointerState p;
    p.id = id;
    p.pressPosition = p.lastPosition = position;
    if (auto hit = hitTest(position)) {
        p.pressTarget = pointerTargetFrom(hit->object, false);
        p.dragTarget = pointerTargetFrom(hit->object, true);
        p.canvas = hit->canvas;
        if (hit->canvas) p.canvasObject = &hit->canvas->gameObject();
    }
    // Stored even when nothing was hit, so later touches of this finger find their state. It is
    // also stored before the handlers run.
    m_pointers.push_back(p);
    const PointerEvent e = eventFor(p, position, glm::vec2(0));
    if (GameObject* t = p.pressTarget.get()) forEachPointerHandler(*t, [&](PointerHandler& h) { h.onPointerDown(e); });
}

void UiSystem::move(PointerState& p, glm::vec2 position) {
    const glm::vec2 delta = position - p.lastPosition;
    // Updated before the early returns, so each delta covers one step. With a threshold of 8,
    // moves from 0 to 5 to 10 begin the drag at 10, and the first onDrag gets a delta of 5, not
    // 10.
    p.lastPosition = position;
    GameObject* dragTarget = p.dragTarget.get();
    if (!dragTarget) return;
    const PointerEvent e = eventFor(p, position, delta);
    if (!p.dragging) {
        if (glm::length(position - p.pressPosition) <= dragThreshold) return;
        p.dragging = true;
        // Set only where a drag target exists. Without one, a press may wander far and still click
        // if it is released over the same target.
        p.clickable = false;  // a drag is not a click
        forEachPointerHandler(*dragTarget, [&](PointerHandler& h) {
            if (h.handlesDrag()) h.onBeginDrag(e);
        });
    }
    forEachPointerHandler(*dragTarget, [&](PointerHandler& h) {
            if (h.handlesDrag()) h.onDrag(e);
        });
}

void UiSystem::release(PointerState& p, glm::vec2 position, bool canClick) {
    const PointerEvent e = eventFor(p, position, position - p.lastPosition);
    if (p.dragging)
        if (GameObject* d = p.dragTarget.get())
            forEachPointerHandler(*d, [&](PointerHandler& h) {
                if (h.handlesDrag()) h.onEndDrag(e);
            });
    GameObject* target = p.pressTarget.get();
    if (!target) return;
    forEachPointerHandler(*target, [&](PointerHandler& h) { h.onPointerUp(e); });
    // The Ref is tested again because an onPointerUp handler may have destroyed the target.
    if (!canClick || !p.clickable || !p.pressTarget) return;
    auto hit = hitTest(position);
    // Compares handler objects, not widgets: going down on a button's picture and up on its label
    // still clicks when both lead to the same target.
    if (!hit || pointerTargetFrom(hit->object, false) != target) return;
    forEachPointerHandler(*target, [&](PointerHandler& h) { h.onPointerClick(e); });
}

void UiSystem::pump() {
    const Input& in = m_world.input();
    for (int i = 0; i < in.touchCount(); ++i) {
        const Touch& t = in.getTouch(i);
        auto it = std::find_if(m_pointers.begin(), m_pointers.end(), [&](const PointerState& p) { return p.id == t.fingerId; });
        if (t.phase == TouchPhase::Began) {
            if (it != m_pointers.end()) m_pointers.erase(it);  // a press we never saw end
            press(t.fingerId, t.position);
            continue;
        }
        if (it == m_pointers.end()) continue;
        if (t.phase == TouchPhase::Moved) {
            move(*it, t.position);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            // Delivers the last stretch of movement first. It may still begin a drag, which then
            // rules out the click, and it leaves release with a delta of zero.
            if (t.position != it->lastPosition) move(*it, t.position);
            PointerState p = *it;  // handlers run with the state off the list
            m_pointers.erase(it);
            // A cancelled touch still gets its drag end and pointer up, but no click.
            release(p, t.position, t.phase == TouchPhase::Ended);
        }
    }
}

glm::vec2 UiSystem::screenPositionOf(const GameObject& object) const {
    const UiCanvas* canvas = object.getComponentInParent<UiCanvas>();
    if (!canvas) return glm::vec2(0.5f * float(m_screen.width), 0.5f * float(m_screen.height));
    glm::vec3 local(0.0f);
    if (const auto* w = object.getComponent<UiWidget>()) local = glm::vec3(w->localCenter(), 0.0f);
    return canvas->worldToScreen(object.transform().transformPoint(local), m_screen);
}

void UiSystem::tap(GameObject& object) {
    GameObject* target = pointerTargetFrom(&object, false);
    if (!target) return;
    PointerState p;
    // This state never joins m_pointers; the id only marks the events.
    p.id = -1;
    p.pressPosition = p.lastPosition = screenPositionOf(object);
    if (UiCanvas* c = object.getComponentInParent<UiCanvas>()) {
        p.canvas = c;
        p.canvasObject = &c->gameObject();
    }
    const PointerEvent e = eventFor(p, p.pressPosition, glm::vec2(0));
    forEachPointerHandler(*target, [&](PointerHandler& h) { h.onPointerDown(e); });
    forEachPointerHandler(*target, [&](PointerHandler& h) { h.onPointerUp(e); });
    forEachPointerHandler(*target, [&](PointerHandler& h) { h.onPointerClick(e); });
}

}  // namespace sb
