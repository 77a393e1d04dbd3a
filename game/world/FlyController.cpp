/*
 * Scales the stick's outputs by frame time, so speed does not depend on frame rate: speed 5,
 * output 0.5 and a 0.02 s frame move the object 0.05 units along that axis.
 */
#include "game/world/FlyController.h"

#include "engine/core/World.h"
#include "game/world/UIJoyStick.h"

namespace game {

void FlyController::update() {
    if (!joyStick) return;
    sb::Transform& t = transform();
    const float step = static_cast<float>(world().time().deltaTime) * speedMovement;
    if (joyStick->joyStickPosX != 0) t.setPosition(t.position() + t.right() * (step * joyStick->joyStickPosX));
    if (joyStick->joyStickPosY != 0) t.setPosition(t.position() + t.up() * (step * joyStick->joyStickPosY));
}

}  // namespace game
