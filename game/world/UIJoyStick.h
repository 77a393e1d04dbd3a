#pragma once
// The on-screen steering stick (flight in a run, walking in the park): a dragged UI
// knob held within ClampRadius of its rest position that springs back when let go.
// joyStickPosX / joyStickPosY are the knob's offset divided by ClampRadius (each in
// [-1, 1]), recomputed on every move, so they fall back to 0 with the knob.
// One per scene, a UI object; readers hold a Ref.

#include <glm/glm.hpp>

#include "engine/ui/UiDragObject.h"

namespace game {

class UIJoyStick : public sb::UiDragObject {
    SB_COMPONENT(UIJoyStick)
public:
    static void describe(sb::TypeBuilder<UIJoyStick>& t) {
        t.field("target", &UiDragObject::target)
            .field("ClampRadius", &UiDragObject::clampRadius)
            .field("targetPosition", &UiDragObject::restPosition)
            .field("strength", &UiDragObject::strength)
            .field("ignoreTimeScale", &UiDragObject::ignoreTimeScale);
    }

    float joyStickPosX = 0;  // stick output, -1..1
    float joyStickPosY = 0;
    float posDivision = 0;   // 1 / ClampRadius, set at wake-up

    void awake() override;

protected:
    void onKnobMoved(glm::vec2 output) override;
};

}  // namespace game
