/*
 * Forwards a clip event to the bus; 1 is the one id PlayerMove's observer accepts.
 */
#include "game/world/PlayerAnimationsTriggers.h"

#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace game {

void PlayerAnimationsTriggers::SetPlayerToFly() {
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::PLAYER_ANIMTRIGGER, 1);
}

}  // namespace game
