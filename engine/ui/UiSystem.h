#pragma once
// Routes the pointer (touches and the mouse, read from world.input()) to the UI and
// to touchable 3D objects, and holds the window size the UI maps to. One per World,
// owned by it as a subsystem: the program (or a test) calls UiSystem::install once.
// Routing runs in frame step 4 (Subsystem::pump), after the components' updates.
//
// A press goes to the topmost enabled widget under the pointer over all canvases
// (see UiWidget for the order); it blocks everything below it even when it has no
// handler. The event is delivered to the PointerHandler components of the widget's
// object or, when it has none, of its nearest ancestor that has one. When no widget
// is hit, the world picker (set by whoever owns physics: a ray from the camera
// through the point) names the 3D object to receive it.

#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Screen.h"

namespace sb {

class GameObject;
class UiCanvas;
class UiWidget;
class World;

class UiSystem final : public Subsystem {
public:
    explicit UiSystem(World& world) : m_world(world) {}

    // The World's UiSystem, added on the first call.
    static UiSystem& install(World& world);
    static UiSystem* find(const World& world);

    const Screen& screen() const { return m_screen; }
    void setScreen(Screen screen) { m_screen = screen; }

    // The 3D object under a screen point, or nullptr.
    using WorldPicker = std::function<GameObject*(glm::vec2 screenPixels)>;
    void setWorldPicker(WorldPicker picker) { m_picker = std::move(picker); }

    // Pixels a pointer must move from its press point before a drag begins.
    float dragThreshold = 8;

    struct Hit {
        UiWidget* widget = nullptr;  // null when a 3D object was hit
        GameObject* object = nullptr;
        UiCanvas* canvas = nullptr;
    };
    // The topmost touchable widget under a screen point, else the picked 3D object.
    std::optional<Hit> hitTest(glm::vec2 screenPixels) const;

    // A tap on `object` as if the pointer went down and up over it: down, up and
    // click reach its handlers (or its nearest ancestor's), whatever covers it.
    void tap(GameObject& object);
    // Where an object's widget centre is on the screen (the screen centre for an
    // object without a widget under a canvas).
    glm::vec2 screenPositionOf(const GameObject& object) const;

    void pump() override;

private:
    struct PointerState {
        int id = 0;
        Ref<GameObject> pressTarget;
        Ref<GameObject> dragTarget;  // nearest handlesDrag() object from the hit up
        const UiCanvas* canvas = nullptr;
        Ref<GameObject> canvasObject;  // keeps `canvas` checkable
        glm::vec2 pressPosition{0};
        glm::vec2 lastPosition{0};
        bool dragging = false;
        bool clickable = true;
    };
    void press(int id, glm::vec2 position);
    void move(PointerState& p, glm::vec2 position);
    void release(PointerState& p, glm::vec2 position, bool canClick);
    PointerEvent eventFor(const PointerState& p, glm::vec2 position, glm::vec2 delta) const;

    World& m_world;
    Screen m_screen;
    WorldPicker m_picker;
    std::vector<PointerState> m_pointers;
};

// The window size the UI uses: the UiSystem's, or the default when none is installed.
Screen screenOf(const World& world);

// Calls fn(handler) on every live PointerHandler component of `object`.
void forEachPointerHandler(GameObject& object, const std::function<void(PointerHandler&)>& fn);
// `object` or its nearest ancestor with a live PointerHandler (that handlesDrag()
// when `forDrag`), or nullptr.
GameObject* pointerTargetFrom(GameObject* object, bool forDrag);

}  // namespace sb
