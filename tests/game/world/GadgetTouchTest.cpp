// The run manager's share of gadgets: the speed a speed gadget leaves behind (also
// across a pause), the touch rocket's one projectile per 0.7 s with the distance
// standing still meanwhile, the wind projectile's flight, and the touch magnet.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "tests/game/world/GadgetFixture.h"

namespace game::test {
namespace {

using T = ListToolsEnum;

// --- speed ---

TEST_F(GadgetTest, ClockBeamSlowsTheWorldToThreeQuartersAndLeavesItAtOneAndAQuarterOfTheSavedSpeed) {
    // The pick scales the running speed of 20 by 0.75 and keeps the 20 in lastSpeed, which the
    // gadget's end works from.
    pick(T::ClockBeam);
    EXPECT_FLOAT_EQ(manager->movingSpeed, 15);
    EXPECT_FLOAT_EQ(manager->lastSpeed, 20);

    // At 0.5 units per second gained each second, 3 s bring 15 to 16.5, so the speed at the end is
    // neither the slowed nor the saved one and a wrong base would show.
    manager->multiplierSpeedPlatform = 0.5f;  // the world still accelerates meanwhile
    seconds(3);
    EXPECT_NEAR(manager->movingSpeed, 15 + 0.5f * 3, 0.02f);
    ASSERT_GT(runUntilNone(), 0);
    EXPECT_FLOAT_EQ(manager->movingSpeed, 25) << "1.25 x the saved 20, whatever the speed had reached";
    EXPECT_FLOAT_EQ(manager->lastSpeed, 0);
}

TEST_F(GadgetTest, APauseDuringASpeedGadgetKeepsTheBoostedSpeedAndTheGadgetsEndChangesNothing) {
    // This gadget speeds the world up at once, from 20 to 25.
    pick(T::BandBox);
    EXPECT_FLOAT_EQ(manager->movingSpeed, 25);
    seconds(1);
    // pausedGame is a toggle: this call stores the speed and stops the world, the second one
    // restores it and clears lastSpeed. The slot is shared with the gadget, so the 20 saved by the
    // pick is lost here.
    manager->pausedGame();
    EXPECT_FLOAT_EQ(manager->movingSpeed, 0);
    EXPECT_FLOAT_EQ(manager->lastSpeed, 25) << "the pause saves the boosted speed over the gadget's";
    seconds(1);
    manager->pausedGame();
    EXPECT_FLOAT_EQ(manager->movingSpeed, 25);
    EXPECT_FLOAT_EQ(manager->lastSpeed, 0);
    ASSERT_GT(runUntilNone(), 0);
    // The saved speed is 0 by now, so an end that restored from it would stop the world; the 25
    // has to survive.
    EXPECT_FLOAT_EQ(manager->movingSpeed, 25);
}

// --- the touch rocket and its projectile ---

std::vector<ProjectileBazooka*> projectiles(sb::World& w) { return w.findObjectsOfType<ProjectileBazooka>(); }

TEST_F(GadgetTest, TheTouchRocketFiresOnePerPointSevenSecondsAndTheDistanceStandsStillMeanwhile) {
    pick(T::BlastTube);
    const glm::vec2 middle{640, 360};
    std::vector<int> fired;  // frames whose tap fired
    int frozenFrames = 0;
    for (int f = 0; f < 150; ++f) {  // a tap on every frame for 3 s
        world.input().pointerDown(0, middle);
        // Both values are read before the frame runs, because the frame itself may fire or end the
        // wait. A shot is then a change of the flag from false to true, and the distance still
        // grows in the frame that fires.
        const bool waiting = manager->rocketOnlaunch;
        const float distance = manager->distancePlayer;
        frames(1);
        world.input().pointerUp(0, middle);
        if (!waiting && manager->rocketOnlaunch) fired.push_back(f);
        if (waiting) {
            ++frozenFrames;
            EXPECT_FLOAT_EQ(manager->distancePlayer, distance) << "frame " << f;
        } else {
            EXPECT_GT(manager->distancePlayer, distance) << "frame " << f;
        }
    }
    // Taps never pause, so the relaunch time alone limits the count: gaps of 0.7 s fit five shots
    // into 3 s (the last at 2.8 s), while gaps of 0.76 s fit only four (a fifth would come at 3.04
    // s).
    ASSERT_GE(fired.size(), 4u);
    EXPECT_LE(fired.size(), 5u);
    for (size_t i = 1; i < fired.size(); ++i) {
        const double gap = (fired[i] - fired[i - 1]) * kFrame;
        // 0.7 s is 35 frames. The lower bound allows only rounding, the upper one up to 38 frames,
        // as the wait can end only on a frame.
        EXPECT_GE(gap, NewGameManager::kRelaunchSeconds - 1e-4) << "shot " << i;
        EXPECT_LE(gap, 0.76) << "shot " << i;
    }
    // Makes sure that the standing-still branch above really ran for most of the 150 frames.
    EXPECT_GT(frozenFrames, 100);

    // Its end switches the rocket off: taps fire nothing and the distance grows.
    ASSERT_GT(runUntilNone(), 0);
    frames(1);
    world.input().pointerDown(0, middle);
    frames(1);
    EXPECT_FALSE(manager->rocketOnlaunch);
}

TEST_F(GadgetTest, AWindProjectileStartsAtTheSpawnerAndBreaksTheFirstObstacleItMeets) {
    Rock first = rock({0, 1, 25});
    Rock second = rock({0, 1, 27});
    manager->SpawnParticleBazooka();
    // The projectile is made through the content system and may not exist right after the call, so
    // the test waits for it.
    ASSERT_TRUE(content->waitFor([&] { return !projectiles(world).empty(); }));
    ProjectileBazooka* wind = projectiles(world)[0];
    // One frame of flight is 90 * 0.02 = 1.8 units, so the tolerance of 1.5 is less than a single
    // full step.
    EXPECT_NEAR(glm::distance(wind->transform().position(), spawner->transform().position()), 0, 1.5f)
        << "it flies 90 units a second from the spawner";
    EXPECT_NEAR(wind->rigid->velocity().z, ProjectileBazooka::kSpeed, 1e-3);

    // The Ref turns false when its object is destroyed; the plain pointer must not be used after
    // that.
    sb::Ref<sb::GameObject> flying = &wind->gameObject();
    // 30 frames are 0.6 s, well short of the one second after which a projectile goes by itself,
    // so its disappearance here can only come from the hit.
    for (int f = 0; f < 30 && flying; ++f) frames(1);
    EXPECT_FALSE(flying) << "it goes with the obstacle it broke";
    EXPECT_FALSE(first.whole());
    EXPECT_TRUE(second.whole()) << "one projectile breaks one obstacle";
}

TEST_F(GadgetTest, AWindProjectileThatMeetsNothingGoesAfterASecond) {
    manager->SpawnParticleBazooka();
    ASSERT_TRUE(content->waitFor([&] { return !projectiles(world).empty(); }));
    sb::Ref<sb::GameObject> flying = &projectiles(world)[0]->gameObject();
    const glm::vec3 from = flying->transform().position();
    // 49 frames are 0.98 s, just inside the lifetime; three more reach 1.04 s. The distance is
    // taken in between, while the object still exists: about 88.2 units, give or take roughly one
    // frame of flight.
    frames(49);
    ASSERT_TRUE(flying);
    const float travelled = flying->transform().position().z - from.z;
    frames(3);
    EXPECT_FALSE(flying);
    EXPECT_NEAR(travelled, ProjectileBazooka::kSpeed * 49 * kFrame, 2.0f);
}

// --- the touch magnet ---

TEST_F(GadgetTest, TheTouchMagnetPullsOnlySnacksTaggedCoinThatItsRayHitsWithinAHundredUnits) {
    struct Case {
        const char* name;
        glm::vec3 at;
        const char* tag;
        bool pulled;
    };
    pick(T::LongReach);
    // Each failing case breaks one condition only: the second has the wrong tag within reach, the
    // third the right tag out of reach.
    for (const Case& c : {Case{"near coin", {2, 1, 12}, "Coin", true}, Case{"a Sunbun snack", {-2, 1, 12}, "Sunbun", false},
                          Case{"far coin", {0, 1, 110}, "Coin", false}}) {
        SCOPED_TRACE(c.name);
        CoinScript* coin = snack(c.at, c.tag);
        // The log is not cleared between cases, so each snack needs a name of its own for the
        // search below.
        coin->gameObject().setName(c.name);
        world.input().pointerDown(0, screenOf(c.at));
        frames(1);
        world.input().pointerUp(0, screenOf(c.at));
        frames(1);
        EXPECT_EQ(coin->magnetMode, c.pulled);
        if (c.pulled) { EXPECT_EQ(coin->targetMove.get(), &move->gameObject()); }
        // The log depends on reach alone, measured from the camera: the Sunbun snack is named
        // although it is not pulled.
        EXPECT_EQ(log.contains(c.name), glm::distance(c.at, camera->transform().position()) <= 100)
            << "every object hit within reach is named in the log";
        // Removed before the next case, so that an earlier snack cannot be hit by a later ray.
        world.destroy(&coin->gameObject());
        frames(1);
    }

    ASSERT_GT(runUntilNone(), 0);
    // The same spot where the near coin was pulled, so only the gadget's end can explain the
    // different result.
    CoinScript* late = snack({2, 1, 12});
    world.input().pointerDown(0, screenOf({2, 1, 12}));
    frames(2);
    EXPECT_FALSE(late->magnetMode) << "the magnet ends with the gadget";
}

}  // namespace
}  // namespace game::test
