/*
 * Turns input, contacts and bus messages into the character's movement, jumps, health and gadget
 * effects. Update steers by flags that the contact handlers set, such as limits and
 * lockBecauseHit. Flight is a chain: StartToFly triggers the take-off animation, the animation
 * message starts a height tween, and the tween's end value posts FlyMode; on the way down,
 * touching the ground during StartToDown posts GameStart. Several gadgets only set flags, which
 * touchObstacle later reads to choose between passing through, breaking, pushing and taking
 * damage.
 */
#include "game/world/PlayerMove.h"

#include <algorithm>
#include <charconv>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/run/NewGameManager.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/SwipeDetector.h"
#include "game/world/ToolNames.h"
#include "game/world/UIJoyStick.h"

namespace game {

namespace {

constexpr float kFlyHeight = 13;
constexpr double kRiseSeconds = 2;
constexpr float kHitDamage = 10;
constexpr double kHitLockSeconds = 1;

// Health as people write it: "90", "87.5" (the shortest text that reads back the same).
std::string healthText(float hp) {
    // The shortest form of a float fits easily into 32 characters, so the to_string branch is only
    // a fallback.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, hp);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(hp);
}

}  // namespace

void PlayerMove::awake() {
    currentControl = ControllerType::Accel;
    rigidbody = getComponent<sb::Rigidbody>();
    lockZ = transform().localPosition().z;

    sb::GameObject& self = gameObject();
    if (self.childCount() > 0) {
        // The order of the children matters: the first is the model with the Animator, and the
        // model's third child is the magnet object. With fewer children those references stay
        // empty, and the checks before each use skip them.
        sb::GameObject* model = self.child(0);
        animator = model->getComponent<sb::Animator>();
        if (model->childCount() > 2) magnetObject = model->child(2);
    }
    gameManager = NewGameManager::instance ? NewGameManager::instance.get() : world().findObjectOfType<NewGameManager>();
    if (magnetObject) magnetObject->setActive(false);
    // Keeps the jump force from before any gadget, so that None can restore it after ShadowKit has
    // raised it.
    jumpdefaultAlt = jumpForce;

    // The strings have to match the Animator's parameter names exactly. The member names are no
    // guide to them: Hash_FlyingMode, for one, stands for "FlyingTrigger".
    Hash_RunningTrigger = sb::Animator::stringToHash("RunningTrigger");
    Hash_StartToFlyTrigger = sb::Animator::stringToHash("StartToFlyTrigger");
    Hash_FlyingMode = sb::Animator::stringToHash("FlyingTrigger");
    Hash_StartToDownTrigger = sb::Animator::stringToHash("StartToDownTrigger");
    Hash_GetHit = sb::Animator::stringToHash("HitTrigger");
    Hash_EndRun = sb::Animator::stringToHash("EndRun");
    Hash_TriggerJump = sb::Animator::stringToHash("Jumping");
    Hash_IsJumping = sb::Animator::stringToHash("isJumping");
    Hash_BlastTube = sb::Animator::stringToHash("BlastTubeMode");
    Hash_PushAttackMode = sb::Animator::stringToHash("PushAttackMode");

    // The stick is hidden until a flight shows it; it may sit on an inactive object.
    joystick = world().findObjectOfType<UIJoyStick>(true);
    if (joystick) joystick->gameObject().setActive(false);
}

void PlayerMove::onEnable() {
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &PlayerMove::MainGameStateChange), ReMessageCenter::MG_CHANGEGAMESTATE);
    bus.AddObserver(Handler::of(this, &PlayerMove::AnimationsTriggerWithId), ReMessageCenter::PLAYER_ANIMTRIGGER);
    bus.AddObserver(Handler::of(this, &PlayerMove::ToolsEventTrigger), ReMessageCenter::EVENT_TOOLS);
    bus.AddObserver(Handler::of(this, &PlayerMove::MedPackTrigger), ReMessageCenter::PLAYER_HEAL);
    // An id of 0 means not subscribed. The test keeps a repeated enable from adding a second
    // handler, which would answer each swipe twice.
    if (m_swipeSubscription == 0)
        m_swipeSubscription = SwipeDetector::OnSwipe.add([this](const SwipeData& s) { DetectorSwipe(s); });
}

void PlayerMove::onDisable() {
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &PlayerMove::MainGameStateChange), ReMessageCenter::MG_CHANGEGAMESTATE);
    bus.RemoveObserver(Handler::of(this, &PlayerMove::AnimationsTriggerWithId), ReMessageCenter::PLAYER_ANIMTRIGGER);
    bus.RemoveObserver(Handler::of(this, &PlayerMove::ToolsEventTrigger), ReMessageCenter::EVENT_TOOLS);
    bus.RemoveObserver(Handler::of(this, &PlayerMove::MedPackTrigger), ReMessageCenter::PLAYER_HEAL);
    SwipeDetector::OnSwipe.remove(m_swipeSubscription);
    m_swipeSubscription = 0;
}

// --- steering ---

void PlayerMove::update() {
    const MainGameState state = currentMainGameState;
    if (state == MainGameState::Pause) return;
    const sb::Input& input = world().input();

    if (state == MainGameState::FlyMode) {
        // During the lock after a hit the stick is not read, so h and v keep their last values and
        // the flight holds its course. On the ground the same lock sets h to 0 instead.
        if (!lockBecauseHit && joystick) {
            h = joystick->joyStickPosX;
            v = joystick->joyStickPosY;
        }
        if (limits) {
            // The stored contact point tells which boundary is touched: x beyond 5 or -5 is a
            // side, and otherwise y is compared with 30. Only steering further into it is refused,
            // and stick values up to 0.2 pass. With contact x 6 and v at 0, h 0.5 ends the frame
            // without a move, while h -0.5 moves the character away.
            const char* refusal = nullptr;
            if (contactX > 5 && h > 0.2f) refusal = "MAX RIGHT POS REACH!";
            else if (contactX < -5 && h < -0.2f) refusal = "MAX LEFT POS REACH!";
            else if (contactY < 30 && v < -0.2f) refusal = "MAX DOWN HAS REACH";
            else if (contactY > 30 && v > 0.2f) refusal = "MAX UP HAS REACH";
            if (refusal) {
                sb::Log::error(refusal);
                return;
            }
        }
    } else {
        // The keyboard also steers during Intro, which the accelerometer does not; neither is read
        // in GameEnd.
        const bool reads = currentControl == ControllerType::Keyboard
                               ? state != MainGameState::GameEnd
                               : state != MainGameState::Intro && state != MainGameState::GameEnd;
        if (reads) {
            if (lockBecauseHit) h = 0;
            else h = currentControl == ControllerType::Keyboard ? input.getAxis("Horizontal") : input.acceleration().x;
            // v is whatever the last flight left: a wall touched high up still holds it.
            if (limits && ((contactX > 5 && h > 0) || (contactX < -5 && h < 0) || (contactY < 30 && v < 0) ||
                           (contactY > 30 && v > 0)))
                return;
        }
    }

    sb::Transform& t = transform();
    const float dt = static_cast<float>(world().time().deltaTime);
    // powerForce acts as a speed here, not a physical force: h 0.5, powerForce 10 and a frame of
    // 0.02 s give a step of 0.1 units.
    glm::vec3 p = t.position() + t.right() * (h * powerForce * dt);
    if (state == MainGameState::FlyMode) p += t.up() * (v * powerForce * dt);
    t.setPosition(p);
    glm::vec3 local = t.localPosition();
    // A sideways step of a turned character or a push from physics can change z. Writing it back
    // keeps the character in place along the track, since it is the pieces that travel.
    local.z = lockZ;
    t.setLocalPosition(local);

    if (input.getKeyDown(sb::Key::Space) && !invincibleDestroy && state != MainGameState::FlyMode) SetPlayerOnJump();
}

void PlayerMove::SetPlayerOnJump() {
    // The flag is cleared with the jump itself, not when contact ends, so a second request before
    // landing adds no further impulse. Touching "Ground" sets it again.
    if (!onGround) return;
    onGround = false;
    if (animator) {
        animator->setTrigger(Hash_TriggerJump);
        animator->setBool(Hash_IsJumping, true);
    }
    if (rigidbody) rigidbody->addForce(transform().up() * jumpForce, sb::ForceMode::Impulse);
}

void PlayerMove::SetPlayerSlideOrForceDown() {
    if (onGround) {
        sb::Log::info("Player Sliding");
        return;
    }
    // This uses the current jumpForce, so a jump raised by ShadowKit is also forced down harder.
    if (rigidbody) rigidbody->addForce(-transform().up() * jumpForce, sb::ForceMode::Impulse);
}

void PlayerMove::DetectorSwipe(const SwipeData& swipe) {
    if (swipe.Direction != SwipeDirection::Up) return;
    // Without a manager the flight test is passed over, and the onGround test in SetPlayerOnJump
    // still decides.
    if (gameManager && gameManager->onFlyMode) return;
    sb::Log::info("JUMP");
    SetPlayerOnJump();
}

// --- contacts ---

void PlayerMove::onCollisionEnter(const sb::Collision& collision) {
    sb::GameObject* other = collision.gameObject;
    if (!other) return;
    if (other->compareTag("Limits")) {
        // Only the first contact point is kept. A collision that reports none leaves the old
        // values but still raises limits.
        if (!collision.contacts.empty()) {
            contactX = collision.contacts[0].point.x;
            contactY = collision.contacts[0].point.y;
        }
        limits = true;
    }
    if (other->compareTag("Ground")) {
        onGround = true;
        if (animator) animator->setBool(Hash_IsJumping, false);
        // Landing completes the descent and returns the run to GameStart. The state test keeps
        // landings from ordinary jumps from posting anything.
        if (currentMainGameState == MainGameState::StartToDown)
            ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::GameStart);
    }
}

void PlayerMove::onCollisionExit(const sb::Collision& collision) {
    sb::GameObject* other = collision.gameObject;
    if (other && (other->compareTag("LimitLeft") || other->compareTag("Limits"))) limits = false;
    contactX = 0;
    contactY = 0;
}

void PlayerMove::onTriggerEnter(sb::Collider& other) {
    sb::Ref<sb::GameObject> object = &other.gameObject();
    if (object->compareTag("Obs") && !lockBecauseHit) touchObstacle(*object);
    // The obstacle's handlers may have removed it; the pickup test still runs.
    if (object && object->compareTag("Tools")) touchPickup(*object);
}

void PlayerMove::touchObstacle(sb::GameObject& obstacle) {
    // The order of these tests sets the precedence: invincible passes through without any effect,
    // even when another flag is set, and breaking comes before pushing. Health is lost only when
    // all three flags are off.
    if (invincible) return;
    if (invincibleDestroy) {
        obstacle.sendMessage("DestroyInvincibleCharacter");
        return;
    }
    if (pillowTouch) {
        obstacle.sendMessage("GetHitByPillowMitt");
        return;
    }
    // While this is set, onTriggerEnter ignores further obstacles, so running into a second one
    // right after costs no more health.
    lockBecauseHit = true;
    detailHp.currentHp -= kHitDamage;
    sb::Log::info(obstacle.name() + healthText(detailHp.currentHp));
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::UPDATE_HP, detailHp);
    // With 20 health a hit leaves 10, and the obstacle is told to break. With 10 it leaves 0, so
    // the run ends and the obstacle gets no message.
    if (detailHp.currentHp > 0) {
        // The false marks a hit by the character's body, for which the obstacle uses its weaker
        // force of 150.
        obstacle.sendMessage("StartDestroyobject", false);
        if (animator) animator->setTrigger(Hash_GetHit);
        SpawnEffect("e_GetHit");
    } else {
        if (animator) animator->setTrigger(Hash_EndRun);
        ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::GameEnd);
    }
    invoke("LockHitDisable", kHitLockSeconds);
}

void PlayerMove::touchPickup(sb::GameObject& pickup) {
    auto* tag = pickup.getComponent<ForTagoOnly>();
    // A spot without a gadget stays active, because PlatformMoving::SpawnTools may still give it
    // an id.
    if (!tag || tag->id == ForTagoOnly::kNoGadget) return;
    const auto tool = static_cast<ListToolsEnum>(tag->id);
    sb::Log::info("GET HIT " + toolName(tool));
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::EVENT_FROM_CHOICE, tool);
    pickup.setActive(false);
}

// --- run states and flight ---

void PlayerMove::MainGameStateChange(const void*, const MainGameState& state) {
    // Stored for every state, including those without a case below, because update and the
    // collision handler read it.
    currentMainGameState = state;
    switch (state) {
        case MainGameState::GameStart:
            if (animator) animator->setTrigger(Hash_RunningTrigger);
            if (run_effect && !run_effect->activeSelf()) run_effect->setActive(true);
            break;
        case MainGameState::StartToFly:
            if (animator) {
                // A descent trigger still pending from the last flight could otherwise fire during
                // the new one.
                animator->resetTrigger(Hash_StartToDownTrigger);
                animator->setTrigger(Hash_StartToFlyTrigger);
            }
            break;
        case MainGameState::StartToDown:
            if (animator) animator->setTrigger(Hash_StartToDownTrigger);
            break;
        default: break;
    }
}

void PlayerMove::AnimationsTriggerWithId(const void*, const int& id) {
    if (id != 1) return;
    // Gravity would pull the body down against the height that the tween sets.
    if (rigidbody) rigidbody->setUseGravity(false);
    // OutExpo rises steeply at first: starting from height 1, the character has covered about 6 of
    // the 12 units after 0.2 s and spends the remaining time easing into 13.
    world()
        .tweens()
        .value(&gameObject(), transform().position().y, kFlyHeight, kRiseSeconds)
        .setEase(sb::Ease::OutExpo)
        .onUpdate([self = sb::Ref<PlayerMove>(this)](float value) {
            if (self) self->ChangeValuePosition(value);
        });
}

void PlayerMove::ChangeValuePosition(float value) {
    glm::vec3 local = transform().localPosition();
    local.y = value;
    transform().setLocalPosition(local);
    // The exact comparison relies on the tween delivering its end value unrounded: 12.99 starts
    // nothing, 13 switches to flight. Until then the state stays as it was, so update does not yet
    // steer up and down.
    if (value == kFlyHeight) {
        ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::FlyMode);
        if (animator) animator->setTrigger(Hash_FlyingMode);
    }
}

// --- health ---

void PlayerMove::UpdateHealthPoint(CharacterHP hp) {
    sb::Log::info("UPDATE HEALTH");
    // The whole record is replaced, the maximum included, so later healing is capped by the new
    // maxHP.
    detailHp = hp;
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::UPDATE_HP, detailHp);
}

// An ordinary pack adds 20 and an upgraded one 50, but never past maxHP: 90 of 100 becomes 100,
// not 110.
void PlayerMove::MedPackTrigger(const void*, const bool& upgraded) {
    // The HUD bar catches up at the next hit; nothing is posted here.
    detailHp.currentHp = std::min(detailHp.currentHp + (upgraded ? 50.0f : 20.0f), detailHp.maxHP);
}

// --- gadgets ---

void PlayerMove::ToolsEventTrigger(const void*, const ListToolsEnum& tool) {
    defaultJumpForce = jumpForce;
    // Remembered for the glow, whose creation may finish only after the gadget has ended.
    m_gadgetActs = tool != ListToolsEnum::None;
    // Growing and shrinking take a second, while the flags set beside them count at once.
    auto scaleTo = [this](float s) {
        world().tweens().scale(gameObject(), glm::vec3(s), 1.0).setEase(sb::Ease::OutExpo);
    };
    switch (tool) {
        // None clears the effects of all gadgets together, so it need not know which one was
        // active. The other cases only add to what is already set.
        case ListToolsEnum::None:
            pillowTouch = invincible = invincibleDestroy = magnetAuto = false;
            if (magnetObject) magnetObject->setActive(false);
            if (transform().localScale().x != 1) scaleTo(1);
            blastTube = false;
            // Restored from the value taken at wake-up, because defaultJumpForce was copied just
            // above and may already hold the raised force.
            jumpForce = jumpdefaultAlt;
            if (animator) {
                animator->setBool(Hash_BlastTube, false);
                animator->setBool(Hash_PushAttackMode, false);
            }
            break;
        case ListToolsEnum::WarpGate: invincible = true; break;
        case ListToolsEnum::GrowBeam:
            invincibleDestroy = true;
            scaleTo(1.5f);
            break;
        // A jump force of 10 becomes 15 until None arrives.
        case ListToolsEnum::ShadowKit: jumpForce = defaultJumpForce * 1.5f; break;
        case ListToolsEnum::SteamSuit:
        case ListToolsEnum::SparkBlade:
        case ListToolsEnum::DigClaws: invincibleDestroy = true; break;
        case ListToolsEnum::HeliCap:
            magnetAuto = true;
            if (magnetObject) magnetObject->setActive(true);
            break;
        case ListToolsEnum::PillowMitt:
            pillowTouch = true;
            if (animator) animator->setBool(Hash_PushAttackMode, true);
            break;
        case ListToolsEnum::TinyBeam:
            invincibleDestroy = true;
            scaleTo(0.5f);
            break;
        case ListToolsEnum::BreezeBox: {
            sb::PhysicsWorld* physics = sb::physicsOf(*this);
            if (!physics) break;
            const glm::vec3 centre = transform().position();
            // BreezeBox acts once, on arrival, and sets no flag. The blast radius of 30 is twice
            // the search radius, so an obstacle found at the very edge, 15 units away, still lies
            // well inside the blast.
            for (sb::Collider* c : physics->overlapSphere(centre, 15)) {
                if (!c->gameObject().compareTag("Obs")) continue;
                // An obstacle's rigid body is optional, and one without it cannot be thrown.
                sb::Rigidbody* body = c->attachedRigidbody();
                if (!body) continue;
                sb::Log::info("Name " + c->gameObject().name());
                body->addExplosionForce(50, centre, 30, 1, sb::ForceMode::Impulse);
            }
            break;
        }
        case ListToolsEnum::BlastTube:
            blastTube = true;
            if (animator) animator->setBool(Hash_BlastTube, true);
            break;
        default: break;
    }
    showGadgetGlow(tool != ListToolsEnum::None);
}

void PlayerMove::showGadgetGlow(bool shown) {
    if (gadgetGlow) {
        gadgetGlow->setActive(shown);
        return;
    }
    _Assetbundle* hub = _Assetbundle::Instance.get();
    // m_glowRequested covers the time between the request and its completion, when gadgetGlow is
    // still empty; without it a second gadget would create a second glow. A failed creation leaves
    // it set and is not tried again.
    if (!shown || !hub || m_glowRequested) return;
    // Made once, on the first gadget, and kept: later gadgets only show it again.
    m_glowRequested = true;
    hub->Instantiate(kGadgetGlow, transform()).then([self = sb::Ref<PlayerMove>(this)](const sb::Result<sb::GameObject*>& r) {
        if (!r || !r.value()) {
            sb::Log::warning(std::string("effect ") + kGadgetGlow + " not created: " +
                             (r ? std::string("no object") : r.error().message));
            return;
        }
        if (!self) return;
        self->gadgetGlow = r.value();
        r.value()->transform().setLocalPosition(glm::vec3(0));
        // A gadget that ended while the glow was being made leaves it hidden.
        r.value()->setActive(self->m_gadgetActs);
    });
}

// --- effects ---

void PlayerMove::SetRunEffect(sb::GameObject* effect) {
    run_effect = effect;
    if (!effect) return;
    effect->transform().setLocalPosition(glm::vec3(0));
    // Hidden until the next GameStart message shows it.
    effect->setActive(false);
}

void PlayerMove::SpawnEffect(std::string key) {
    _Assetbundle* hub = _Assetbundle::Instance.get();
    if (!hub) {
        sb::Log::warning("effect " + key + " not created: no hub (start the game from the boot scene)");
        return;
    }
    const sb::Async<sb::GameObject*> made = hub->Instantiate(key, transform());
    // The key is captured by copy because the creation may finish after this call has returned.
    made.then([key](const sb::Result<sb::GameObject*>& r) {
        if (!r) {
            sb::Log::warning("effect " + key + " not created: " + r.error().message);
            return;
        }
        // This effect alone is raised 2 units above the character's origin; the others stay where
        // the hub puts them.
        if (key == "e_Sunbun") {
            sb::Log::info("effek sunbun");
            r.value()->transform().setLocalPosition({0, 2, 0});
        }
    });
}

}  // namespace game
