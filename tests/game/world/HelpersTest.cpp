// The small companions of the run: the choice tag's relay and toggle, the
// take-off animation event reaching the character, the camera's x lock, and the
// effects that remove themselves.
#include <gtest/gtest.h>

#include "engine/anim/VirtualCamera.h"
#include "game/world/AutoDestroyParticle.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/LockCameraX.h"
#include "game/world/PlayerAnimationsTriggers.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// Components are judged from outside: by what they post, which the bus log collects, and by what
// they write to the log.
class HelpersTest : public RunWorldTest {
protected:
    BusLog bus;
    sb::LogCapture log;
};

TEST_F(HelpersTest, AChoiceButtonPostsTheGadgetAfterItsIndexAndTogglesItsObject) {
    sb::GameObject* button = world.createObject("Choice1");
    auto* tag = button->addComponent<ForTagoOnly>();
    EXPECT_EQ(tag->id, 999);
    tag->id = 1;  // zero-based: the second gadget
    tag->name = "Grow Beam";
    // The index travels as the message's argument, while the name serves the log line. Index 1
    // gives GrowBeam, and comparing the whole list also proves that it was posted only once.
    button->sendMessage("ButtonChoice", tag->id);
    EXPECT_TRUE(log.contains("tool used = Grow Beam"));
    EXPECT_EQ(bus.choices, std::vector<ListToolsEnum>{ListToolsEnum::GrowBeam});

    sb::GameObject* panel = world.createObject("Panel");
    tag->objectTurnOff = panel;
    // Despite its name the message flips the object's active state, so a second one shows the
    // panel again.
    button->sendMessage("TurnOffObject");
    EXPECT_FALSE(panel->activeSelf());
    button->sendMessage("TurnOffObject");
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(HelpersTest, TheTakeOffClipsEventStartsTheCharactersRise) {
    PlayerMove* player = character();
    // The controller is copied, so that the changed state does not reach others that use the
    // original.
    auto controller = std::make_shared<sb::AnimatorController>(*characterController());
    sb::AnimatorState takeOff{"TakeOff", 1, false, 1, {}};
    // The event lies at 0.5 in a clip of length 1; the checks at 0.4 s and 0.6 s stand on either
    // side of it.
    takeOff.events.push_back(sb::AnimationEvent{0.5f, "SetPlayerToFly", {}});
    controller->layers[0].states[0] = takeOff;
    sb::GameObject* model = player->gameObject().child(0);
    // The relay sits on the model next to the Animator that plays the clip, while PlayerMove is on
    // the parent object, so the event has to be passed on to reach it.
    model->addComponent<PlayerAnimationsTriggers>();
    model->getComponent<sb::Animator>()->setController(controller);
    frames(20);  // 0.4 s into the clip
    EXPECT_TRUE(bus.animTriggers.empty());
    EXPECT_TRUE(player->rigidbody->useGravity());
    frames(10);
    // Exactly one trigger after 0.6 s: the event fires once when its time is passed, not on each
    // later frame.
    EXPECT_EQ(bus.animTriggers, std::vector<int>{1});
    EXPECT_FALSE(player->rigidbody->useGravity()) << "the rise began";
}

TEST_F(HelpersTest, TheCameraXLockPinsOnlyTheBodyStagesX) {
    sb::GameObject* target = world.createObject("Target");
    target->transform().setPosition({3, 1, 0});
    sb::GameObject* rig = world.createObject("Rig");
    auto* cam = rig->addComponent<sb::VirtualCamera>();
    cam->setFollow(&target->transform());
    cam->setFollowOffset({0, 6, -9});
    // Without the lock the position is target plus offset: (3, 1, 0) + (0, 6, -9) = (3, 7, -9).
    const glm::vec3 free = cam->updateState(0.02f).rawPosition;
    EXPECT_EQ(free, glm::vec3(3, 7, -9));

    auto* lock = rig->addComponent<LockCameraX>();
    EXPECT_EQ(lock->m_XPosition, 10);
    // Any value other than the target's x of 3 makes the pin visible; y and z must keep following.
    lock->m_XPosition = 0;
    world.frame(kFrame);  // the next frame's state
    EXPECT_EQ(cam->updateState(0.02f).rawPosition, glm::vec3(0, 7, -9));
}

TEST_F(HelpersTest, EffectsRemoveThemselvesAfterTheirDelay) {
    // A delay of 0 stands for the default of 5 s (250 frames), not for removal at once; 1.5 s are
    // 75 frames.
    const struct {
        float timeDelay;
        int framesAlive;  // 0.02 s each
    } cases[] = {{0, 250}, {1.5f, 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeDelay);
        sb::GameObject* fx = world.createObject("e_GetHit");
        // Kept inactive until the delay is set, so that the component wakes with its final value.
        fx->setActive(false);
        fx->addComponent<AutoDestroyParticle>()->timeDelay = c.timeDelay;
        fx->setActive(true);
        sb::Ref<sb::GameObject> ref = fx;
        // Checked one frame before the delay is up and one after it: for 5 s at 4.98 s and 5.02 s.
        frames(c.framesAlive - 1);
        EXPECT_TRUE(ref);
        frames(2);
        EXPECT_FALSE(ref);
    }
}

class EffectsTest : public RunWorldTest {
protected:
    // The hit effect sets no delay and so lives for the default 5 s; the snack effect sets 1 s.
    EffectsTest()
        : content(world, {{"e_GetHit", R"({"name": "e_GetHit", "components": [{"type": "AutoDestroyParticle"}]})"},
                          {"e_Sunbun", R"({"name": "e_Sunbun", "components": [{"type": "AutoDestroyParticle", "fields": {"timeDelay": 1}}]})"}}) {}
    ContentFixture content;
    sb::LogCapture log;
};

TEST_F(EffectsTest, AHitWithHealthLeftShowsTheHitEffectOnTheCharacterAndAFatalOneDoesNot) {
    ASSERT_TRUE(content.ok);
    // One hit uses up a health of 10, so the second round is the fatal one.
    for (float hp : {100.0f, 10.0f}) {
        SCOPED_TRACE(hp);
        PlayerMove* player = character();
        // Without gravity the character stays where the rock is placed, so the two meet at once.
        player->rigidbody->setUseGravity(false);
        player->UpdateHealthPoint({hp, 100});
        // The count before the hit is also the index at which a new effect appears as the last
        // child.
        const size_t children = player->gameObject().childCount();
        sb::GameObject* rock = box("Rock", "Obs", {0, 1, 0}, {1, 1, 1}, true);
        rock->addComponent<sb::Rigidbody>()->setIsKinematic(true);
        const bool expectEffect = hp > 10;
        // The effect is made asynchronously. In the fatal round the condition never holds, so
        // waitFor has to give up and return false.
        EXPECT_EQ(content.waitFor([&] { return player->gameObject().childCount() > children; }), expectEffect);
        if (expectEffect) {
            sb::Ref<sb::GameObject> fx = player->gameObject().child(children);
            EXPECT_NE(fx->getComponent<AutoDestroyParticle>(), nullptr);
            frames(251);
            EXPECT_FALSE(fx) << "gone 5 s later";
        }
        // Both go, so that the next round's character does not start inside the old rock.
        world.destroy(&player->gameObject());
        world.destroy(rock);
        frames(1);
    }
}

TEST_F(EffectsTest, TheSnackEffectSparklesAboveTheCharacter) {
    ASSERT_TRUE(content.ok);
    PlayerMove* player = character();
    player->gameObject().sendMessage("SpawnEffect", std::string("e_Sunbun"));
    // Two children are the model and the effect, which is therefore child 1. Its position is
    // local, 2 units above the character's origin, so it moves along with the character.
    ASSERT_TRUE(content.waitFor([&] { return player->gameObject().childCount() == 2; }));
    EXPECT_TRUE(log.contains("effek sunbun"));
    EXPECT_EQ(player->gameObject().child(1)->transform().localPosition(), glm::vec3(0, 2, 0));

    log.clear();
    // An unknown key only leaves a log line. The count stays at 2 because the first effect, with
    // its 1 s, is still there two frames later.
    player->SpawnEffect("e_Missing");
    frames(2);
    EXPECT_EQ(player->gameObject().childCount(), 2u);
    EXPECT_TRUE(log.contains("effect e_Missing not created: key not found: e_Missing"));
}

}  // namespace
}  // namespace game::test
