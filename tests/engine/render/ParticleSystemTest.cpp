// The emitter's cycle: bursts, rate, lifetime, cap and stopping.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace {

// Builds one emitter at (1, 2, 3) in a world of its own and advances it by whole frames, so the
// expected counts follow from rate times elapsed time plus bursts.
class Emitter : public ::testing::Test {
protected:
    sb::ParticleSystem* make(bool looping, float duration, float rate, int burst, float lifetime) {
        auto* o = w.createObject("Fx");
        o->transform().setPosition({1, 2, 3});
        // Configure before it plays on enable: add to an inactive object.
        o->setActive(false);
        auto* p = o->addComponent<sb::ParticleSystem>();
        p->setLooping(looping);
        p->setDuration(duration);
        p->setEmissionRate(rate);
        p->setBurstCount(burst);
        p->setStartLifetime(lifetime);
        o->setActive(true);
        return p;
    }
    void run(double seconds, double dt = 0.05) {
        // Rounds rather than truncates, since a quotient such as 0.4 / 0.05 may land just under 8
        // and lose a frame.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) w.frame(dt);
    }
    sb::World w;
};

TEST_F(Emitter, OneShotBurstLivesItsLifetimeThenStops) {
    auto* p = make(false, 1, 0, 12, 0.5f);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 12u);
    for (const auto& q : p->particles()) {
        EXPECT_EQ(q.position, glm::vec3(1, 2, 3));
        EXPECT_NEAR(glm::length(q.velocity), 5, 1e-4);
        EXPECT_GT(q.velocity.z, std::cos(glm::radians(25.0f)) * 5 - 1e-3f) << "inside the cone around +z";
    }
    run(0.4);
    EXPECT_EQ(p->particleCount(), 12u);
    // 0.6 seconds in total, past the 0.5 second lifetime but still inside the one second cycle.
    run(0.2);
    EXPECT_EQ(p->particleCount(), 0u);
    run(0.5);
    EXPECT_FALSE(p->isPlaying()) << "one cycle, nothing left";
    EXPECT_FALSE(p->isAlive());
}

TEST_F(Emitter, RateEmitsPerSecondAndLoopsReburst) {
    // The 100 second lifetime keeps particles from expiring, so counts only add up: 3 from the
    // burst plus 20 * 0.5 = 10 make 13.
    auto* p = make(true, 1, 20, 3, 100);
    run(0.5);
    EXPECT_EQ(p->particleCount(), 3u + 10u);
    run(0.5);  // the cycle ends: a new burst
    EXPECT_EQ(p->particleCount(), 3u + 20u + 3u);
    p->stopEmitting();
    run(1);
    EXPECT_EQ(p->particleCount(), 26u) << "no more emission, old ones live on";
    EXPECT_TRUE(p->isAlive());
    p->stop();
    EXPECT_EQ(p->particleCount(), 0u);
    EXPECT_FALSE(p->isPlaying());
}

TEST_F(Emitter, CapAndTimeScaleZero) {
    // Uncapped, one second would emit about 1000 particles. The burst is 0, so the restart under a
    // stopped clock begins from an empty emitter.
    auto* p = make(true, 10, 1000, 0, 100);
    p->setMaxParticles(30);
    run(1);
    EXPECT_EQ(p->particleCount(), 30u);
    p->stop();
    p->play();
    w.time().timeScale = 0;
    run(1);
    EXPECT_EQ(p->particleCount(), 0u) << "frozen while time is stopped";
}

}  // namespace
