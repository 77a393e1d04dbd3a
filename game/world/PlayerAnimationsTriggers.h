#pragma once
// Animation-event relay on the character's model (the object with the Animator):
// the take-off clip calls "SetPlayerToFly" by name at the moment the character
// leaves the ground, and this turns it into the bus message PlayerMove waits for.

#include "engine/core/Component.h"

namespace game {

class PlayerAnimationsTriggers : public sb::Component {
    SB_COMPONENT(PlayerAnimationsTriggers)
public:
    static void describe(sb::TypeBuilder<PlayerAnimationsTriggers>& t) {
        t.operation("SetPlayerToFly", &PlayerAnimationsTriggers::SetPlayerToFly);
    }
    // Posts "PLAYER_ANIMTRIGGER" with 1 (the rise to flying height).
    void SetPlayerToFly();
};

}  // namespace game
