#pragma once
// Walks the menu room's character: the room's stick (or, in the flat-menu variant
// with japan_version, the arrow keys) drives it along the world's x and z axes at
// `speed`, it turns smoothly to face where it goes, its animator's "walking" follows,
// and stepping into a zone (tag "Interactions") calls "SetTrigger" on that zone.
// On the walking character's root, beside its CharacterController.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sb {
class Animator;
class CharacterController;
}  // namespace sb

namespace game {

class MainMenuManager;

class ThirdPersonMovement : public sb::Component {
    SB_COMPONENT(ThirdPersonMovement)
public:
    static void describe(sb::TypeBuilder<ThirdPersonMovement>& t) {
        t.field("speed", &ThirdPersonMovement::speed)
            .field("turnSmoothTime", &ThirdPersonMovement::turnSmoothTime)
            .field("japanVersion", &ThirdPersonMovement::japanVersion)
            .field("walking", &ThirdPersonMovement::walking);
    }

    static constexpr float kDeadZone = 0.1f;  // shorter inputs stand still

    sb::Ref<MainMenuManager> manager;              // its joystick is read
    sb::Ref<sb::CharacterController> controller;   // moved; the one on this object when not set
    float speed = 4;                               // units per second
    float turnSmoothTime = 0.1f;                   // seconds
    bool japanVersion = false;                     // the keys steer instead of the stick
    float turnSmoothVelo = 0;                      // the heading smoothing's state, degrees per second
    sb::Ref<sb::Animator> charAnimator;            // boolean parameter "walking"
    bool walking = false;

    // A critically damped step of an angle in degrees towards `target` (the shorter
    // way round), keeping its rate in `velocity`.
    static float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

    void awake() override;
    void update() override;
    void onTriggerEnter(sb::Collider& other) override;
    void onTriggerExit(sb::Collider& other) override;
};

}  // namespace game
