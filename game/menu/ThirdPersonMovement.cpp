/*
 * Each frame reads a steering input, turns the character smoothly towards it and moves its
 * controller. The heading is read back from the transform each time, and only its turning rate is
 * carried from frame to frame, in turnSmoothVelo. Trigger contacts are passed on by message name,
 * so this class needs no knowledge of the zone's type.
 */
#include "game/menu/ThirdPersonMovement.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "game/app/_Assetbundle.h"
#include "game/menu/MainMenuManager.h"
#include "game/world/UIJoyStick.h"

namespace game {

float ThirdPersonMovement::smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    // Aim at the target's nearest turn, so a heading of 170 goes to -170 through 180.
    float delta = std::fmod(target - current, 360.0f);
    if (delta > 180) delta -= 360;
    // After fmod the difference lies within one turn, so a single correction is enough: from 10 to
    // 350 it is 340, becomes -20, and the target is -10. The result may therefore lie outside
    // -180..180.
    if (delta < -180) delta += 360;
    target = current + delta;
    // Keeps omega finite when the smoothing time is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0) == (result > target)) {
        result = target;
        velocity = 0;
    }
    return result;
}

void ThirdPersonMovement::awake() {
    // When there is a hub, its setting replaces the scene's value of japanVersion.
    if (_Assetbundle* hub = _Assetbundle::Instance.get()) japanVersion = hub->userLoginParameter.japan_version;
    if (!controller) controller = getComponent<sb::CharacterController>();
}

void ThirdPersonMovement::update() {
    const sb::Input& input = world().input();
    float x = input.getAxisRaw("Horizontal"), y = input.getAxisRaw("Vertical");
    if (!japanVersion) {
        // If the manager, its joystick or the component is missing, the input is zero and the
        // character stands still.
        UIJoyStick* stick = manager && manager->joystick ? manager->joystick->getComponent<UIJoyStick>() : nullptr;
        x = stick ? stick->joyStickPosX : 0;
        y = stick ? stick->joyStickPosY : 0;
    }
    glm::vec3 direction(x, 0, y);
    const float length = glm::length(direction);
    // Only the direction is kept, so a half-pushed stick walks at full speed and a diagonal (1, 1)
    // becomes about (0.71, 0.71) rather than going faster. The length from before is still needed
    // for the dead zone.
    direction = length > 0 ? direction / length : glm::vec3(0);

    // The animator shows the walk of the frame before, as the character is moved after.
    if (charAnimator) charAnimator->setBool("walking", walking);
    if (length < kDeadZone) {
        walking = false;
        return;
    }
    walking = true;
    const float dt = float(world().time().deltaTime);
    // With x first, heading 0 faces +z and 90 faces +x.
    const float target = glm::degrees(std::atan2(direction.x, direction.z));
    // The heading now, from where the character faces (Euler angles read back may be
    // another triple for the same turn).
    const glm::vec3 facing = transform().forward();
    const float current = glm::degrees(std::atan2(facing.x, facing.z));
    const float heading = smoothDampAngle(current, target, turnSmoothVelo, turnSmoothTime, dt);
    transform().setEulerAngles({0, heading, 0});
    // The move follows the input at once, while the facing catches up over the next frames.
    if (controller) controller->move(direction * speed * dt);
}

void ThirdPersonMovement::onTriggerEnter(sb::Collider& other) {
    if (other.gameObject().compareTag("Interactions")) other.gameObject().sendMessage("SetTrigger", true);
}

void ThirdPersonMovement::onTriggerExit(sb::Collider& other) {
    if (other.gameObject().compareTag("Interactions")) other.gameObject().sendMessage("SetTrigger", false);
}

}  // namespace game
