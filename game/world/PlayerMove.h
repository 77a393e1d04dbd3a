#pragma once
// The character's behaviour in a run. The character never moves forward (the track
// comes to it); PlayerMove moves it sideways (tilt or keys, the stick in flight),
// jumps, raises it to flying height, keeps it inside the side and height limits,
// takes obstacle hits and counts health down, and turns gadget messages into states
// of the character. One per character object (content "PLY_<name>"); the run
// manager creates it and calls UpdateHealthPoint and SetRunEffect by name.
//
// Bus: while enabled it observes "MG_CHANGEGAMESTATE", "PLAYER_ANIMTRIGGER",
// "EVENT_TOOLS", "PLAYER_HEAL" and SwipeDetector::OnSwipe; disabling removes all five.
// It posts "UPDATE_HP", "MG_CHANGEGAMESTATE" (FlyMode, GameStart, GameEnd) and
// "EVENT_FROM_CHOICE", always with itself as sender.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/data/CharacterHP.h"
#include "game/data/GameEnums.h"

namespace sb {
class Animator;
class Rigidbody;
}  // namespace sb

namespace game {

class NewGameManager;
class UIJoyStick;
struct SwipeData;

// Steering scheme: tilt of the device, or the "Horizontal" input axis.
enum class ControllerType : std::int32_t { Accel = 0, Keyboard = 1 };

class PlayerMove : public sb::Component {
    SB_COMPONENT(PlayerMove)
public:
    static void describe(sb::TypeBuilder<PlayerMove>& t) {
        t.field("powerForce", &PlayerMove::powerForce)
            .field("jumpForce", &PlayerMove::jumpForce)
            .field("bazookaSpawner", &PlayerMove::bazookaSpawner);
        t.operation("UpdateHealthPoint", &PlayerMove::UpdateHealthPoint)
            .operation("SetRunEffect", &PlayerMove::SetRunEffect)
            .operation("SpawnEffect", &PlayerMove::SpawnEffect)
            .operation("SetPlayerSlideOrForceDown", &PlayerMove::SetPlayerSlideOrForceDown)
            .operation("LockHitDisable", &PlayerMove::LockHitDisable);
    }

    // --- content ---
    float powerForce = 10;                 // steering speed: units per second at full input
    float jumpForce = 7;                   // upward impulse of a jump; gadgets change it
    sb::Ref<sb::GameObject> bazookaSpawner;  // where wind projectiles start

    // --- state ---
    ControllerType currentControl = ControllerType::Accel;
    float jumpdefaultAlt = 0;              // jumpForce as the content set it
    float defaultJumpForce = 0;            // jumpForce at the last gadget message
    float h = 0, v = 0;                    // steering input applied this frame
    sb::Ref<sb::Rigidbody> rigidbody;
    float lockZ = 0;                       // local z, held constant
    sb::Ref<sb::GameObject> run_effect;    // the running dust, shown at GameStart
    bool limits = false;                   // touching a limit wall
    float contactX = 0, contactY = 0;      // first contact point with the wall (world)
    bool invincible = false;               // obstacles are ignored
    bool invincibleDestroy = false;        // obstacles touched are destroyed
    bool blastTube = false;                // air cannon pose
    bool magnetAuto = false;               // magnet object on
    bool pillowTouch = false;              // obstacles touched are pushed away
    bool lockBecauseHit = false;           // 1 s after a hit: no steering, no further hits
    bool onGround = false;                 // a jump needs it
    sb::Ref<sb::Animator> animator;        // on the first child
    int Hash_RunningTrigger = 0, Hash_StartToFlyTrigger = 0, Hash_FlyingMode = 0, Hash_StartToDownTrigger = 0,
        Hash_GetHit = 0, Hash_EndRun = 0, Hash_TriggerJump = 0, Hash_IsJumping = 0, Hash_BlastTube = 0,
        Hash_PushAttackMode = 0;
    MainGameState currentMainGameState = MainGameState::Intro;  // last state heard on the bus
    sb::Ref<NewGameManager> gameManager;
    sb::Ref<sb::GameObject> magnetObject;  // third child of the first child
    CharacterHP detailHp;
    sb::Ref<UIJoyStick> joystick;          // the scene's steering stick
    sb::Ref<sb::GameObject> gadgetGlow;    // "e_Tools" under the character, shown while a gadget acts

    static constexpr const char* kGadgetGlow = "e_Tools";

    // --- called by name ---
    // Keeps the health record and shows it (posts "UPDATE_HP").
    void UpdateHealthPoint(CharacterHP hp);
    // Takes the running effect as a hidden child at the character's feet.
    void SetRunEffect(sb::GameObject* effect);
    // Creates the effect `key` as a child of the character (asynchronous).
    void SpawnEffect(std::string key);
    // On the ground only logs; in the air pushes the character down.
    void SetPlayerSlideOrForceDown();
    void LockHitDisable() { lockBecauseHit = false; }

    // --- bus handlers ---
    void MainGameStateChange(const void* sender, const MainGameState& state);
    void AnimationsTriggerWithId(const void* sender, const int& id);
    void ToolsEventTrigger(const void* sender, const ListToolsEnum& tool);
    void MedPackTrigger(const void* sender, const bool& upgraded);
    void DetectorSwipe(const SwipeData& swipe);

    // Jumps when on the ground.
    void SetPlayerOnJump();
    // Puts the character at local height `value`; at exactly 13 the flight begins.
    void ChangeValuePosition(float value);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onCollisionEnter(const sb::Collision& collision) override;
    void onCollisionExit(const sb::Collision& collision) override;
    void onTriggerEnter(sb::Collider& other) override;

private:
    void touchObstacle(sb::GameObject& obstacle);
    void touchPickup(sb::GameObject& pickup);
    // Shows or hides the glow of an acting gadget; creates it on the first gadget.
    void showGadgetGlow(bool shown);
    int m_swipeSubscription = 0;  // SwipeDetector::OnSwipe registration, 0 when none
    bool m_gadgetActs = false;    // the last gadget message was a gadget, not its end
    bool m_glowRequested = false; // the glow is made or being made
};

}  // namespace game
