#pragma once
// An obstacle on a track piece (root tag "Obs", a trigger volume, optionally a
// rigid body). It breaks into its fragments when the character hits it or a
// destroying gadget touches it, runs down the track for a second when the character
// pushes it (and breaks itself and whatever it meets), and turns into a snack when
// the run manager posts "CHANGE_TO_SUNBUN". One per obstacle root, owned by it.
//
// Content: the first child carries the obstacle's renderer(s); obstacleDestroyVersion
// is the broken version (usually an inactive child) holding fragments with rigid
// bodies. Without it the obstacle never breaks (hits still cost health).
//
// Bus: observes "CHANGE_TO_SUNBUN" while enabled, so obstacles of hidden layout
// variants stay as they are. The push is a routine stepping every frame, not an
// update: only pushed obstacles cost anything per frame.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace game {

class ObstacleScript : public sb::Component {
    SB_COMPONENT(ObstacleScript)
public:
    static constexpr float kHitForce = 150;        // explosion force of a hit
    static constexpr float kToolsForce = 300;      // of a gadget, the wind projectile or a pushed obstacle
    static constexpr float kBreakRadius = 10;
    static constexpr float kPushSeconds = 1;       // a pushed obstacle is gone after this
    static constexpr float kSnackDistance = 60;    // farther obstacles stay when snacks are called
    static constexpr const char* kSnackKey = "YellowCoin";

    static void describe(sb::TypeBuilder<ObstacleScript>& t) {
        t.field("speed", &ObstacleScript::speed).field("obstacleDestroyVersion", &ObstacleScript::obstacleDestroyVersion);
        t.operation("StartDestroyobject", &ObstacleScript::StartDestroyobject)
            .operation("DestroyInvincibleCharacter", &ObstacleScript::DestroyInvincibleCharacter)
            .operation("GetHitByPillowMitt", &ObstacleScript::GetHitByPillowMitt);
    }

    // --- content ---
    float speed = 40;                                // units per second of a pushed obstacle, along its forward
    sb::Ref<sb::GameObject> obstacleDestroyVersion;  // the broken version; none: never breaks

    // --- state ---
    bool onMightMittMode = false;     // pushed by the character; obstacles it meets read it
    bool getForceFromPlayer = false;  // the push is under way
    float timers = 0;                 // seconds since the push began
    sb::Ref<sb::GameObject> player;   // the character, found at start

    // --- called by name ---
    // Logs "destroy obstacle"; with a broken version, hides the whole obstacle and
    // throws its fragments apart from the root (force 300 from gadgets, else 150).
    void StartDestroyobject(bool isFromTools);
    void DestroyInvincibleCharacter() { StartDestroyobject(true); }
    // Starts the push; a second push while one is under way changes nothing.
    void GetHitByPillowMitt();

    // "CHANGE_TO_SUNBUN": within 60 units of the character (and with the hub), the
    // obstacle is replaced by a "YellowCoin" at its place, under its parent, once
    // the snack is made. A failed creation leaves the obstacle.
    void ChangeToSunbun(const void* sender);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(sb::Collider& other) override;

private:
    // Every frame while pushed: forward by speed, gone once more than 1 s has passed.
    sb::Routine push();
    void startPush();
    sb::RoutineHandle m_push;  // the push under way (stale once it ended)
    bool m_turningIntoSnack = false;  // a snack is being made for this obstacle: one is enough
};

}  // namespace game
