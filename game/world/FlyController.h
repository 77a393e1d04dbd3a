#pragma once
// A free-standing mover steered by an on-screen stick: each frame its object moves
// along its own right and up axes by the stick's outputs times speedMovement.
// Scene content may use it for a flying prop or camera; no game logic refers to it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class UIJoyStick;

class FlyController : public sb::Component {
    SB_COMPONENT(FlyController)
public:
    static void describe(sb::TypeBuilder<FlyController>& t) {
        t.field("joyStick", &FlyController::joyStick).field("speedMovement", &FlyController::speedMovement);
    }
    sb::Ref<UIJoyStick> joyStick;
    float speedMovement = 5;  // units per second at full stick

    void update() override;
};

}  // namespace game
