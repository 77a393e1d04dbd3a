// The character controller: steering per state and scheme with the limit walls,
// jumps from the space key and from swipes, obstacle hits with the hit lock and
// the gadget routing, pickups, the rise to flying height, health and healing.
#include <gtest/gtest.h>

#include "game/world/ForTagoOnly.h"
#include "game/world/SwipeDetector.h"
#include "game/world/UIJoyStick.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// An obstacle's receiving end: records the operations the character calls on it.
class ObstacleProbe : public sb::Component {
    SB_COMPONENT(ObstacleProbe)
public:
    // The character reaches these by name, so the strings must match the ones it sends, including
    // the small o in "StartDestroyobject".
    static void describe(sb::TypeBuilder<ObstacleProbe>& t) {
        t.operation("DestroyInvincibleCharacter", &ObstacleProbe::destroyInvincible)
            .operation("GetHitByPillowMitt", &ObstacleProbe::pillow)
            .operation("StartDestroyobject", &ObstacleProbe::startDestroy);
    }
    void destroyInvincible() { calls.push_back("DestroyInvincibleCharacter"); }
    void pillow() { calls.push_back("GetHitByPillowMitt"); }
    // The argument is written into the record, so a test can check it together with the name and
    // the order of the calls.
    void startDestroy(bool withForce) { calls.push_back(std::string("StartDestroyobject ") + (withForce ? "true" : "false")); }
    std::vector<std::string> calls;
};

// The character under test together with a stick and recorders for messages and log lines. The
// recorders are members, so they exist before the constructor body runs and also catch what the
// character does while it wakes. No ground is laid; tests that need one add it.
class PlayerMoveTest : public RunWorldTest {
protected:
    PlayerMoveTest() {
        // The stick is made before the character, which looks for it while waking up and keeps it
        // in its joystick field.
        sb::GameObject* stickObject = world.createObject("Stick");
        stick = stickObject->addComponent<UIJoyStick>();
        player = character();
        player->rigidbody->setUseGravity(false);  // steering tests look at x (and y in flight) alone
    }
    void hear(MainGameState s) { post(s); }
    // An obstacle trigger overlapping the character, as a piece brings one.
    ObstacleProbe* obstacle(const std::string& name) {
        // Placed at the character's position at the time of the call, so move the character first.
        // Callers then run two frames for the touch to be reported.
        sb::GameObject* o = box(name, "Obs", player->transform().position() + glm::vec3(0, 1, 0), {1, 1, 1}, true);
        o->setLayer(9);
        // Kinematic, so the obstacle stays where it was put instead of falling.
        o->addComponent<sb::Rigidbody>()->setIsKinematic(true);
        return o->addComponent<ObstacleProbe>();
    }
    // Goes through the character's own update, which also posts the new value; tests that count
    // health messages clear bus.health afterwards.
    void health(float hp) { player->UpdateHealthPoint({hp, 100}); }
    float x() const { return player->transform().position().x; }
    float y() const { return player->transform().position().y; }

    UIJoyStick* stick = nullptr;
    PlayerMove* player = nullptr;
    BusLog bus;
    sb::LogCapture log;
};

// Nothing is run before these checks, so they show the state right after creation. The 6 is the
// jump force that later tests take as their base.
TEST_F(PlayerMoveTest, WakeUpHidesTheMagnetAndTheStickAndKeepsTheContentJump) {
    EXPECT_EQ(player->currentControl, ControllerType::Accel);
    ASSERT_TRUE(player->magnetObject);
    EXPECT_EQ(player->magnetObject->name(), "Magnet");
    EXPECT_FALSE(player->magnetObject->activeSelf());
    EXPECT_FALSE(stick->gameObject().activeSelf());
    EXPECT_EQ(player->joystick.get(), stick);
    EXPECT_EQ(player->jumpdefaultAlt, 6);
    EXPECT_EQ(player->gameManager.get(), manager);
}

// One frame of steering: powerForce 10, frame 0.02 s, so full input moves 0.2.
struct SteerCase {
    const char* name;
    ControllerType scheme;
    MainGameState state;
    // Copied to lockBecauseHit, the flag a hit sets for a second.
    bool locked;
    float tilt;        // device acceleration x
    bool rightKey;     // "Horizontal" held right (0.06 after one frame)
    glm::vec2 stickOut;
    // Expected change of position after the one frame: input times 0.2. A tilt of 0.5 gives 0.1,
    // and a key held for one frame gives 0.06 times 0.2, which is 0.012.
    float expectDx, expectDy;
};

// A scheme that is not read in some state keeps using the input stored before, unless the
// character is locked or paused. In flight the scheme does not matter: the stick is taken under
// Accel, and under Keyboard a lock leaves the stored stick values in use.
TEST_F(PlayerMoveTest, SteeringReadsTheInputOfItsSchemeAndState) {
    const SteerCase cases[] = {
        {"tilt while running", ControllerType::Accel, MainGameState::GameStart, false, 0.5f, false, {}, 0.1f, 0},
        {"tilt locked by a hit", ControllerType::Accel, MainGameState::GameStart, true, 0.5f, false, {}, 0, 0},
        {"tilt in the intro keeps the last input", ControllerType::Accel, MainGameState::Intro, false, 0.5f, false, {}, -0.06f, 0},
        {"tilt at the end keeps the last input", ControllerType::Accel, MainGameState::GameEnd, false, 0.5f, false, {}, -0.06f, 0},
        {"keys in the intro are read", ControllerType::Keyboard, MainGameState::Intro, false, 0.5f, true, {}, 0.012f, 0},
        {"keys at the end keep the last input", ControllerType::Keyboard, MainGameState::GameEnd, false, 0, true, {}, -0.06f, 0},
        {"paused: nothing moves", ControllerType::Accel, MainGameState::Pause, false, 0.5f, false, {}, 0, 0},
        {"flight takes the stick in both axes", ControllerType::Accel, MainGameState::FlyMode, false, 0.9f, true, {0.5f, 0.25f}, 0.1f, 0.05f},
        {"flight locked keeps the last stick", ControllerType::Keyboard, MainGameState::FlyMode, true, 0, false, {0.5f, 0.25f}, -0.06f, 0.04f},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.name);
        player->transform().setPosition({0, 5, 0});
        player->currentControl = c.scheme;
        // Stored input that differs from what the devices give, so a case that keeps it shows as
        // -0.3 times 0.2, or -0.06 in x. In flight v adds 0.2 times 0.2, or 0.04 in y; while
        // running v has no effect.
        player->h = -0.3f;
        player->v = 0.2f;
        player->lockBecauseHit = c.locked;
        hear(c.state);
        world.input().setAcceleration({c.tilt, 0, 0});
        stick->joyStickPosX = c.stickOut.x;
        stick->joyStickPosY = c.stickOut.y;
        if (c.rightKey) world.input().pressKey(sb::Key::Right);
        frames(1);
        EXPECT_NEAR(x(), c.expectDx, 1e-5);
        EXPECT_NEAR(y() - 5, c.expectDy, 1e-5);
        EXPECT_EQ(player->transform().localPosition().z, 0) << "z is held";
        world.input().releaseKey(sb::Key::Right);
        frames(1);
        hear(MainGameState::Pause);  // hold still while the axis falls back
        // The key axis returns to zero gradually. Without the wait the next key case would start
        // from a leftover value and not read 0.06 after its first frame.
        frames(30);
    }
}

// A wall contact set by hand and the input given against it. The sign of contact.x tells the side
// of the wall; in flight contact.y tells a low touch from a high one.
struct LimitCase {
    const char* name;
    MainGameState state;
    glm::vec2 contact;
    float tilt;         // running input
    glm::vec2 stickOut; // flying input
    bool moves;
    const char* line;   // error logged, or null
};

// A refusal drops the whole move, not just the blocked axis: in the first case the stick also
// points up, yet the character must not rise. Refusals in flight log a line, while those on the
// ground are silent.
TEST_F(PlayerMoveTest, LimitWallsRefuseMovingFurtherOut) {
    const LimitCase cases[] = {
        {"flying right at the right wall", MainGameState::FlyMode, {6, 10}, 0, {0.5f, 0.5f}, false, "MAX RIGHT POS REACH!"},
        {"flying left at the left wall", MainGameState::FlyMode, {-6, 10}, 0, {-0.5f, 0}, false, "MAX LEFT POS REACH!"},
        {"flying down at a low touch", MainGameState::FlyMode, {0, 20}, 0, {0, -0.5f}, false, "MAX DOWN HAS REACH"},
        {"flying up at a high touch", MainGameState::FlyMode, {0, 40}, 0, {0, 0.5f}, false, "MAX UP HAS REACH"},
        {"the first that holds is logged", MainGameState::FlyMode, {-6, 40}, 0, {-0.5f, 0.5f}, false, "MAX LEFT POS REACH!"},
        {"a small push is let through", MainGameState::FlyMode, {6, 30}, 0, {0.2f, 0}, true, nullptr},
        {"running right at the right wall", MainGameState::GameStart, {6, 1}, 0.5f, {}, false, nullptr},
        {"running away from the right wall", MainGameState::GameStart, {6, 1}, -0.5f, {}, true, nullptr},
        {"running left at the left wall", MainGameState::GameStart, {-6, 1}, -0.5f, {}, false, nullptr},
        {"contact cleared: either way is free", MainGameState::GameStart, {0, 0}, 0.5f, {}, true, nullptr},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        player->transform().setPosition({0, 5, 0});
        // Clears the input kept from the case before, so that the movement seen belongs to this
        // case alone.
        player->h = player->v = 0;
        hear(c.state);
        // The flag and the contact are written directly, which tests the refusal without building
        // a wall. The next test gets them from a real collider.
        player->limits = true;
        player->contactX = c.contact.x;
        player->contactY = c.contact.y;
        world.input().setAcceleration({c.tilt, 0, 0});
        stick->joyStickPosX = c.stickOut.x;
        stick->joyStickPosY = c.stickOut.y;
        log.clear();
        frames(1);
        EXPECT_EQ(player->transform().position() != glm::vec3(0, 5, 0), c.moves);
        // Compares the full list, so a second line fails too. The case at (-6, 40) meets both the
        // left and the upper limit and must log just the left one.
        if (c.line) EXPECT_EQ(log.texts(), std::vector<std::string>{c.line});
        else EXPECT_TRUE(log.texts().empty());
    }
}

// The same refusal with real physics: ground to stand on, a wall to run into and a jump to break
// the contact.
TEST_F(PlayerMoveTest, WallContactIsTakenFromTheTouchAndClearedByLeavingAnyCollider) {
    player->rigidbody->setUseGravity(true);
    ground();
    // Centred at x 6.5 and 1 wide, so its near face is at x 6. The contact read below should lie
    // close to that.
    box("LimitRight", "Limits", {6.5f, 2, 30}, {1, 6, 200});
    hear(MainGameState::GameStart);
    frames(5);
    ASSERT_TRUE(player->onGround);
    world.input().setAcceleration({1, 0, 0});
    // Forty frames could cover 8 units, more than the way to the wall, so the character is pressed
    // against it at the end.
    frames(40);  // 0.2 a frame: the capsule reaches the wall
    ASSERT_TRUE(player->limits);
    EXPECT_GT(player->contactX, 5);
    EXPECT_LT(x(), 6.1f);
    const float atWall = x();
    frames(5);
    // Five frames of free movement would add a whole unit, so the small tolerance is enough to
    // tell a refusal from a move.
    EXPECT_NEAR(x(), atWall, 0.05f) << "pushing on into the wall is refused";

    // A jump leaves the ground: the contact reads 0 while the wall flag stays, so
    // the tilt towards the wall is no longer refused.
    world.input().setAcceleration({0, 0, 0});
    world.input().pressKey(sb::Key::Space);
    frames(1);
    world.input().releaseKey(sb::Key::Space);
    frames(3);
    EXPECT_FALSE(player->onGround);
    EXPECT_EQ(player->contactX, 0);
    EXPECT_TRUE(player->limits);
    world.input().setAcceleration({-1, 0, 0});
    // Ten frames at full tilt make 2 units; asking for more than 1 leaves room for the physics.
    frames(10);
    EXPECT_LT(x(), atWall - 1) << "away from the wall";
}

// The handler is called directly with a made-up collision that carries nothing but the object
// left. The contact is zeroed for each tag, and while running a flag that stays set with a zero
// contact refuses nothing, as the last limit case above shows.
TEST_F(PlayerMoveTest, LeavingAColliderClearsTheContactAndOnlyLeftOrSharedWallTagsTheFlag) {
    const struct {
        const char* tag;
        bool limitsAfter;
    } cases[] = {{"Limits", false}, {"LimitLeft", false}, {"LimitRight", true}, {"Ground", true}, {"Untagged", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        sb::GameObject* other = world.createObject("Other");
        other->setTag(c.tag);
        // Set again for each tag, since the call before has cleared the contact and perhaps the
        // flag.
        player->limits = true;
        player->contactX = 6;
        player->contactY = 2;
        sb::Collision leaving;
        leaving.gameObject = other;
        player->onCollisionExit(leaving);
        EXPECT_EQ(player->limits, c.limitsAfter);
        EXPECT_EQ(player->contactX, 0);
        EXPECT_EQ(player->contactY, 0);
        world.destroy(other);
    }
}

// One attempt to jump. With bySwipe false the space key is used and direction plays no part;
// flyRequested is copied to the manager's onFlyMode.
struct JumpCase {
    const char* name;
    bool bySwipe;
    SwipeDirection direction;
    MainGameState state;
    bool destroying, flyRequested, onGround;
    bool jumps;
};

// The two ways to jump have different conditions. A destroying gadget blocks the space key but not
// the swipe, and a requested flight blocks the swipe. Both need the character on the ground.
TEST_F(PlayerMoveTest, JumpsFromTheSpaceKeyAndFromUpSwipes) {
    const JumpCase cases[] = {
        {"space while running", false, SwipeDirection::Up, MainGameState::GameStart, false, false, true, true},
        {"space while a destroying gadget acts", false, SwipeDirection::Up, MainGameState::GameStart, true, false, true, false},
        {"space in flight", false, SwipeDirection::Up, MainGameState::FlyMode, false, false, true, false},
        {"space in the air", false, SwipeDirection::Up, MainGameState::GameStart, false, false, false, false},
        {"up swipe while a destroying gadget acts", true, SwipeDirection::Up, MainGameState::GameStart, true, false, true, true},
        {"up swipe while the flight is requested", true, SwipeDirection::Up, MainGameState::StartToFly, false, true, true, false},
        {"down swipe", true, SwipeDirection::Down, MainGameState::GameStart, false, false, true, false},
        {"up swipe in the air", true, SwipeDirection::Up, MainGameState::GameStart, false, false, false, false},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        hear(c.state);
        player->invincibleDestroy = c.destroying;
        manager->onFlyMode = c.flyRequested;
        // Set by hand, as there is no ground collider in this test to set it.
        player->onGround = c.onGround;
        player->rigidbody->setVelocity(glm::vec3(0));
        // A jump leaves this flag on, so it has to be cleared or a refused case would seem to have
        // jumped.
        player->animator->setBool("isJumping", false);
        log.clear();
        if (c.bySwipe) {
            // The two points are the same in each swipe case, so the direction field alone decides
            // the outcome.
            SwipeDetector::OnSwipe.raise(SwipeData{{0, 40}, {0, 0}, c.direction});
        } else {
            world.input().pressKey(sb::Key::Space);
            frames(1);
            world.input().releaseKey(sb::Key::Space);
        }
        // A jump gives an upward speed of about 6, and 5.9 leaves a little room. Gravity is off,
        // so a refused attempt stays at 0.
        EXPECT_EQ(player->rigidbody->velocity().y > 5.9f, c.jumps);
        EXPECT_EQ(animatorFlag(*player, "isJumping"), c.jumps);
        EXPECT_EQ(player->onGround, c.onGround && !c.jumps);
        // The line is logged before the ground is checked: an up swipe in the air writes it
        // without jumping. The space key does not write it.
        EXPECT_EQ(log.contains("JUMP"), c.bySwipe && c.direction == SwipeDirection::Up && !c.flyRequested);
        frames(1);
    }
}

// The same call either slides or pushes down depending on onGround. The speed of -6 is there as
// soon as the call returns, so no frame is run.
TEST_F(PlayerMoveTest, ForceDownPushesOnlyInTheAir) {
    player->onGround = true;
    player->SetPlayerSlideOrForceDown();
    EXPECT_TRUE(log.contains("Player Sliding"));
    EXPECT_EQ(player->rigidbody->velocity(), glm::vec3(0));
    player->onGround = false;
    player->SetPlayerSlideOrForceDown();
    EXPECT_FLOAT_EQ(player->rigidbody->velocity().y, -6);
}

// Disabling the character takes away its handlers and enabling it brings them back. As a jump
// clears onGround, that flag shows whether the swipe arrived.
TEST_F(PlayerMoveTest, SwipesReachOnlyAnEnabledCharacter) {
    player->onGround = true;
    player->setEnabled(false);
    SwipeDetector::OnSwipe.raise(SwipeData{{0, 40}, {0, 0}, SwipeDirection::Up});
    EXPECT_TRUE(player->onGround);
    // The notification centre is checked as well as the swipe event, since a handler left behind
    // there would still heal a disabled character.
    EXPECT_EQ(ReNotificationCenter::instance().handlerCount(ReMessageCenter::PLAYER_HEAL), 0u);
    player->setEnabled(true);
    SwipeDetector::OnSwipe.raise(SwipeData{{0, 40}, {0, 0}, SwipeDirection::Up});
    EXPECT_FALSE(player->onGround);
}

// A hit costs 10 and starts a lock of 1 s. Touches inside the lock cost nothing, and the obstacle
// that was touched is not told either.
TEST_F(PlayerMoveTest, TwoObstaclesWithinASecondCostHealthOnce) {
    health(100);
    // Setting the health has posted a message of its own, which must not be counted with the hit.
    bus.health.clear();
    ObstacleProbe* first = obstacle("Rock");
    frames(2);
    EXPECT_EQ(player->detailHp.currentHp, 90);
    EXPECT_TRUE(log.contains("Rock90"));
    ASSERT_EQ(bus.health.size(), 1u);
    EXPECT_EQ(bus.health[0].currentHp, 90);
    EXPECT_EQ(first->calls, std::vector<std::string>{"StartDestroyobject false"});
    EXPECT_TRUE(animatorFlag(*player, "HitTrigger"));
    EXPECT_TRUE(player->lockBecauseHit);

    frames(20);  // 0.4 s later
    ObstacleProbe* second = obstacle("Log");
    frames(2);
    EXPECT_EQ(player->detailHp.currentHp, 90) << "inside the hit lock";
    EXPECT_TRUE(second->calls.empty());

    // With the frames before, this makes 54 frames or 1.08 s since the first obstacle was placed,
    // so the lock is over.
    frames(30);  // the lock ends 1 s after the hit
    EXPECT_FALSE(player->lockBecauseHit);
    sb::GameObject* secondObject = &second->gameObject();
    // An obstacle counts when it is entered, not while it overlaps, so the second one has to leave
    // and enter again. Together with the new Stump that makes two touches at nearly the same time,
    // and health must still fall by just 10, from 90 to 80.
    secondObject->setActive(false);
    secondObject->setActive(true);  // leaves and enters again
    obstacle("Stump");
    frames(2);
    EXPECT_EQ(player->detailHp.currentHp, 80);
    EXPECT_TRUE(bus.states.empty()) << "no run state changes while health is left";
}

// Health of 10 minus a hit of 10 is exactly 0, which already counts as the end. The run then ends
// in place of the usual hit reaction: no HitTrigger, no effect and no call on the obstacle.
TEST_F(PlayerMoveTest, AHitThatLeavesNoHealthEndsTheRunAndSparesTheObstacle) {
    health(10);
    ObstacleProbe* rock = obstacle("Rock");
    frames(2);
    EXPECT_EQ(player->detailHp.currentHp, 0);
    EXPECT_TRUE(animatorFlag(*player, "EndRun"));
    EXPECT_FALSE(animatorFlag(*player, "HitTrigger"));
    EXPECT_EQ(bus.states, std::vector<MainGameState>{MainGameState::GameEnd});
    EXPECT_TRUE(rock->calls.empty()) << "the obstacle stays whole";
    // With no hub in this test, asking for the effect would leave this line, so its absence shows
    // that nothing was asked for.
    EXPECT_FALSE(log.contains("effect e_GetHit not created: no hub (start the game from the boot scene)"))
        << "no hit effect is asked for";
}

// The gadget flags to set and the calls the obstacle should then receive. Pairs of flags check
// which one comes first.
struct GuardCase {
    const char* name;
    bool invincible, destroying, pillow;
    std::vector<std::string> calls;
};

// The flags are tried in the order invincible, destroying, pillow, and the first one set decides.
// Each of them also saves the health and keeps the hit lock from starting.
TEST_F(PlayerMoveTest, GadgetsDecideWhatAnObstacleTouchDoes) {
    const GuardCase cases[] = {
        {"invincible: nothing at all", true, false, false, {}},
        {"destroying", false, true, false, {"DestroyInvincibleCharacter"}},
        {"pillow", false, false, true, {"GetHitByPillowMitt"}},
        {"invincible wins over destroying", true, true, false, {}},
        {"destroying wins over the pillow", false, true, true, {"DestroyInvincibleCharacter"}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        health(100);
        player->invincible = c.invincible;
        player->invincibleDestroy = c.destroying;
        player->pillowTouch = c.pillow;
        // Cleared after health() above, which posts a message itself.
        bus.health.clear();
        ObstacleProbe* o = obstacle(c.name);
        frames(2);
        EXPECT_EQ(o->calls, c.calls);
        EXPECT_EQ(player->detailHp.currentHp, 100);
        EXPECT_FALSE(player->lockBecauseHit);
        EXPECT_TRUE(bus.health.empty());
        // Removed so that the next case has one obstacle touching the character and not two.
        world.destroy(&o->gameObject());
        frames(1);
    }
}

// A spot whose id was not set offers no gadget: touching it posts no choice and leaves it active.
// A spot with a gadget posts its choice and is switched off, so it cannot be touched again.
TEST_F(PlayerMoveTest, APickupWithAGadgetIsTakenOnce) {
    sb::GameObject* empty = box("ToolSpot0", "Tools", {0, 1, 0}, {1, 1, 1}, true);
    empty->addComponent<ForTagoOnly>();
    frames(2);
    EXPECT_TRUE(bus.choices.empty());
    EXPECT_TRUE(empty->activeSelf());

    sb::GameObject* spot = box("ToolSpot1", "Tools", {0, 1, 0}, {1, 1, 1}, true);
    spot->addComponent<ForTagoOnly>()->id = static_cast<int>(ListToolsEnum::BlastTube);
    frames(2);
    EXPECT_EQ(bus.choices, std::vector<ListToolsEnum>{ListToolsEnum::BlastTube});
    EXPECT_TRUE(log.contains("GET HIT BlastTube"));
    EXPECT_FALSE(spot->activeSelf());
}

// Payload 1 starts the rise and payload 2 is ignored. FlyMode is posted when the height is exactly
// 13, so the rise has to end on that very value and not just near it.
TEST_F(PlayerMoveTest, TheRiseReachesExactly13AndOnlyThenStartsTheFlight) {
    player->transform().setPosition({0, 0.25f, 0});
    player->rigidbody->setUseGravity(true);
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::PLAYER_ANIMTRIGGER, nullptr, 2);
    frames(1);
    EXPECT_TRUE(player->rigidbody->useGravity()) << "other payloads do nothing";
    // Gravity was on for a frame with no ground below, so the falling speed it left is removed
    // before the rise.
    player->rigidbody->setVelocity(glm::vec3(0));  // standing, as on the ground

    ReNotificationCenter::instance().PostNotification(ReMessageCenter::PLAYER_ANIMTRIGGER, nullptr, 1);
    EXPECT_FALSE(player->rigidbody->useGravity());
    frames(50);  // 1 s into the 2 s rise: high already, not there
    // Halfway in time an even rise from 0.25 to 13 would be at about 6.6. Being above 12 means it
    // is fast at first and slows towards the end.
    EXPECT_GT(y(), 12);
    EXPECT_LT(y(), 13);
    EXPECT_TRUE(bus.states.empty());
    EXPECT_FALSE(animatorFlag(*player, "FlyingTrigger"));
    // Makes 101 frames, or 2.02 s, so the rise of 2 s has ended.
    frames(51);
    EXPECT_EQ(y(), 13);
    EXPECT_EQ(bus.states, std::vector<MainGameState>{MainGameState::FlyMode});
    EXPECT_TRUE(animatorFlag(*player, "FlyingTrigger"));

    // Called by hand with a height just short of 13; the count staying at 1 shows that no second
    // FlyMode is posted.
    player->ChangeValuePosition(12.9999f);  // near is not enough
    EXPECT_EQ(bus.states.size(), 1u);
}

// Triggers are read right after each message. StartToFly has to clear the landing trigger, or a
// stale one could still fire after take-off.
TEST_F(PlayerMoveTest, RunStatesDriveTheAnimatorAndTheRunningEffect) {
    sb::GameObject* dust = world.createObject("e_Run", &player->gameObject());
    dust->transform().setLocalPosition({1, 1, 1});
    // Handing the effect over hides it and moves it to the character's origin, whatever offset it
    // had. It is shown again at GameStart.
    player->SetRunEffect(dust);
    EXPECT_FALSE(dust->activeSelf());
    EXPECT_EQ(dust->transform().localPosition(), glm::vec3(0));

    hear(MainGameState::StartToDown);
    EXPECT_TRUE(animatorFlag(*player, "StartToDownTrigger"));
    hear(MainGameState::StartToFly);
    EXPECT_FALSE(animatorFlag(*player, "StartToDownTrigger")) << "reset at take-off";
    EXPECT_TRUE(animatorFlag(*player, "StartToFlyTrigger"));
    hear(MainGameState::GameStart);
    EXPECT_TRUE(animatorFlag(*player, "RunningTrigger"));
    EXPECT_TRUE(dust->activeSelf());
    EXPECT_EQ(player->currentMainGameState, MainGameState::GameStart);
}

// The landing has no fixed length: the character falls under gravity from y 2, and touching the
// ground posts GameStart once.
TEST_F(PlayerMoveTest, LandingEndsWhenTheGroundIsTouched) {
    player->rigidbody->setUseGravity(true);
    player->transform().setPosition({0, 2, 0});
    ground();
    hear(MainGameState::StartToDown);
    // The recorder has also taken the StartToDown posted by the test, so it is emptied to leave
    // just what the character posts.
    bus.states.clear();
    frames(60);
    EXPECT_TRUE(player->onGround);
    EXPECT_EQ(bus.states, std::vector<MainGameState>{MainGameState::GameStart});
}

// Healing adds 20, or 50 when upgraded, and stops at the maximum: 95 and 20 would make 115 but
// give 100, while 40 and 50 give 90.
TEST_F(PlayerMoveTest, HealthIsShownAndHealingStopsAtTheMaximum) {
    player->UpdateHealthPoint({95, 100});
    EXPECT_TRUE(log.contains("UPDATE HEALTH"));
    ASSERT_EQ(bus.health.size(), 1u);
    EXPECT_EQ(bus.health[0].currentHp, 95);

    const struct {
        float before;
        bool upgraded;
        float after;
    } heals[] = {{95, false, 100}, {95, true, 100}, {50, false, 70}, {40, true, 90}};
    for (const auto& c : heals) {
        // Written straight into the field, because the update method would post a message and
        // spoil the count checked at the end.
        player->detailHp = {c.before, 100};
        ReNotificationCenter::instance().PostNotification(ReMessageCenter::PLAYER_HEAL, nullptr, c.upgraded);
        EXPECT_EQ(player->detailHp.currentHp, c.after) << c.before << (c.upgraded ? " upgraded" : "");
    }
    EXPECT_EQ(bus.health.size(), 1u) << "healing posts nothing";
}

// The full set of flags expected after one gadget message, so a gadget that sets a flag too many
// fails as well.
struct GadgetCase {
    ListToolsEnum tool;
    bool invincible, destroying, pillow, magnet, blast;
    // Multiplies the base force of 6; ShadowKit, at 1.5, gives 9.
    float jumpFactor;
    float scale;  // after the 1 s tween
};

// Each gadget is switched on and then ended with None before the next, so every case starts from
// the plain character.
TEST_F(PlayerMoveTest, GadgetMessagesBecomeStatesOfTheCharacter) {
    const GadgetCase cases[] = {
        {ListToolsEnum::WarpGate, true, false, false, false, false, 1, 1},
        {ListToolsEnum::GrowBeam, false, true, false, false, false, 1, 1.5f},
        {ListToolsEnum::TinyBeam, false, true, false, false, false, 1, 0.5f},
        {ListToolsEnum::SteamSuit, false, true, false, false, false, 1, 1},
        {ListToolsEnum::SparkBlade, false, true, false, false, false, 1, 1},
        {ListToolsEnum::DigClaws, false, true, false, false, false, 1, 1},
        {ListToolsEnum::ShadowKit, false, false, false, false, false, 1.5f, 1},
        {ListToolsEnum::HeliCap, false, false, false, true, false, 1, 1},
        {ListToolsEnum::PillowMitt, false, false, true, false, false, 1, 1},
        {ListToolsEnum::BlastTube, false, false, false, false, true, 1, 1},
        {ListToolsEnum::ClockBeam, false, false, false, false, false, 1, 1},
    };
    auto send = [](ListToolsEnum t) { ReNotificationCenter::instance().PostNotification(ReMessageCenter::EVENT_TOOLS, nullptr, t); };
    for (const GadgetCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        send(c.tool);
        // 55 frames are 1.1 s, enough for the 1 s change of size to finish before the scale is
        // read. Ending the gadget needs the same wait.
        frames(55);
        EXPECT_EQ(player->invincible, c.invincible);
        EXPECT_EQ(player->invincibleDestroy, c.destroying);
        EXPECT_EQ(player->pillowTouch, c.pillow);
        EXPECT_EQ(player->magnetAuto, c.magnet);
        EXPECT_EQ(player->magnetObject->activeSelf(), c.magnet);
        EXPECT_EQ(player->blastTube, c.blast);
        EXPECT_EQ(animatorFlag(*player, "BlastTubeMode"), c.blast);
        EXPECT_EQ(animatorFlag(*player, "PushAttackMode"), c.pillow);
        EXPECT_FLOAT_EQ(player->jumpForce, 6 * c.jumpFactor);
        EXPECT_FLOAT_EQ(player->transform().localScale().x, c.scale);

        send(ListToolsEnum::None);  // the gadget ends: everything back
        frames(55);
        EXPECT_FALSE(player->invincible || player->invincibleDestroy || player->pillowTouch || player->magnetAuto ||
                     player->blastTube);
        EXPECT_FALSE(player->magnetObject->activeSelf());
        EXPECT_FALSE(animatorFlag(*player, "BlastTubeMode") || animatorFlag(*player, "PushAttackMode"));
        EXPECT_FLOAT_EQ(player->jumpForce, 6);
        EXPECT_FLOAT_EQ(player->transform().localScale().x, 1);
    }
    // A second ShadowKit while the first acts multiplies again.
    send(ListToolsEnum::ShadowKit);
    // No None comes between the two, so the factors build up: 6 to 9 to 13.5. defaultJumpForce
    // then holds 9, the force before the second message.
    send(ListToolsEnum::ShadowKit);
    EXPECT_FLOAT_EQ(player->jumpForce, 6 * 2.25f);
    EXPECT_FLOAT_EQ(player->defaultJumpForce, 6 * 1.5f);
}

// The near rock is about 8.3 away from the character's origin and the far one about 20, so the
// reach must lie between them. The push works on rigid bodies, and the speed is there as soon as
// the message has been handled.
TEST_F(PlayerMoveTest, BreezeBoxBlowsAwayObstaclesNearbyThatHaveABody) {
    sb::GameObject* near = box("NearRock", "Obs", {2, 1, 8}, {1, 1, 1}, true);
    auto* nearBody = near->addComponent<sb::Rigidbody>();
    // Without gravity the rocks have no speed of their own, so any speed measured afterwards comes
    // from the push.
    nearBody->setUseGravity(false);
    box("NearWall", "Obs", {-2, 1, 8}, {1, 1, 1}, true);  // no body: left alone
    sb::GameObject* far = box("FarRock", "Obs", {0, 1, 20}, {1, 1, 1}, true);
    auto* farBody = far->addComponent<sb::Rigidbody>();
    farBody->setUseGravity(false);
    // Lets the new colliders enter the physics world before the search for obstacles nearby.
    frames(1);
    ReNotificationCenter::instance().PostNotification(ReMessageCenter::EVENT_TOOLS, nullptr, ListToolsEnum::BreezeBox);
    EXPECT_TRUE(log.contains("Name NearRock"));
    EXPECT_FALSE(log.contains("Name NearWall"));
    EXPECT_FALSE(log.contains("Name FarRock"));
    EXPECT_GT(nearBody->velocity().z, 0) << "pushed away from the character";
    EXPECT_EQ(farBody->velocity(), glm::vec3(0));
}

}  // namespace
}  // namespace game::test
