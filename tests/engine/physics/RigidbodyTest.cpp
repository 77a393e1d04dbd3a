/*
 * Compares simulated motion with values worked out by hand. The scenes use steps of 0.02 s, and
 * expected speeds and heights follow from mass, push and time, with tolerances that leave room for
 * stepping and contact error. Impulses are read back before any step where they must act at once,
 * and after steps where duration matters. The last part runs one scene twice in separate worlds
 * and demands identical positions.
 */
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace sbtest {
namespace {

using sb::ForceMode;

TEST_F(PhysicsTest, FallingBodyLandsOnStaticBoxWithOneCollisionEnterAndAContactPoint) {
    sb::GameObject* ground = box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    auto* groundLog = ground->addComponent<Recorder>();
    sb::GameObject* b = ball("Ball", {0, 3, 0}, 0.5f);
    auto* rb = body(b);
    auto* ballLog = b->addComponent<Recorder>();

    run(100);  // 2 s: falls 2.5 units in about 0.7 s, then rests

    // A single enter in 100 steps: resting on the ground, or settling after the impact, must not
    // raise the event again or add an exit.
    ASSERT_EQ(ballLog->kinds(), std::vector<std::string>{"collisionEnter:Ground"});
    ASSERT_EQ(groundLog->kinds(), std::vector<std::string>{"collisionEnter:Ball"});
    const sb::Collision& c = ballLog->events[0].collision;
    EXPECT_EQ(c.collider, ground->getComponent<sb::Collider>());
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.01f);  // on the ground's top face
    EXPECT_NEAR(c.contacts[0].point.x, 0.0f, 0.05f);
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);  // from the ground towards the ball
    // A fall of 2.5 units ends at about 7 units/s, since the root of 2 * 9.81 * 2.5 is 7.0, so 5
    // leaves a wide margin. The sign is positive because the value is the other object's velocity
    // seen from the ball.
    EXPECT_GT(c.relativeVelocity.y, 5.0f);              // the ground "rises" towards the falling ball
    // The ground receives the same impact from its own side: the ball's body is the other one, and
    // the normal is reversed.
    const sb::Collision& g = groundLog->events[0].collision;
    EXPECT_EQ(g.rigidbody, rb);
    ASSERT_FALSE(g.contacts.empty());
    EXPECT_NEAR(g.contacts[0].normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
}

TEST_F(PhysicsTest, ImpulseMakesARestingBodyJumpAndLandAgain) {
    box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    sb::GameObject* b = ball("Ball", {0, 0.5f, 0}, 0.5f);
    auto* rb = body(b, 2);
    auto* log = b->addComponent<Recorder>();
    // Lets the ball settle first, so the enter is already logged and the jump starts from rest.
    run(20);
    ASSERT_EQ(log->kinds(), std::vector<std::string>{"collisionEnter:Ground"});

    rb->addForce({0, 6, 0}, ForceMode::Impulse);  // mass 2: 3 units/s up at once
    EXPECT_NEAR(rb->velocity().y, 3.0f, 1e-4f);
    float peak = 0;
    // The flight takes about 2 * 3 / 9.81 = 0.61 s, so one second covers both peak and landing.
    // The height is sampled after each step because the end position would not show it.
    for (int i = 0; i < 50; ++i) {
        run(1);
        peak = std::max(peak, b->transform().position().y);
    }
    // v^2 / 2g = 9 / 19.62 = 0.46 above the resting height
    EXPECT_NEAR(peak, 0.5f + 0.46f, 0.05f);
    EXPECT_EQ(log->kinds(),
              (std::vector<std::string>{"collisionEnter:Ground", "collisionExit:Ground", "collisionEnter:Ground"}));
    // On exit the bodies no longer touch, so there are no contact points to report.
    EXPECT_TRUE(log->events[1].collision.contacts.empty());
}

// With mass 2 and a push of 4, the modes differ in whether they divide by mass and whether they
// multiply by the step: 0.04, 0.08, 2 and 4.
TEST_F(PhysicsTest, ForceModesChangeVelocityByTheirRule) {
    struct Case {
        ForceMode mode;
        float expected;  // x velocity after one 0.02 s step, mass 2, push 4
    } cases[] = {{ForceMode::Force, 4.0f / 2 * 0.02f},
                 {ForceMode::Acceleration, 4.0f * 0.02f},
                 {ForceMode::Impulse, 4.0f / 2},
                 {ForceMode::VelocityChange, 4.0f}};
    float x = 0;
    for (const Case& c : cases) {
        auto* rb = body(ball("B", {x, 0, 0}, 0.1f), 2, false);
        // Ten units between the balls keep them from meeting, as earlier ones stay in the world
        // and drift on.
        x += 10;
        rb->addForce({4, 0, 0}, c.mode);
        run(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        run(1);  // a continuous force lasts one step only
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    }
}

// The push shrinks linearly to zero at radius 10, measured to the body's centre. Velocities are
// read without a step, as an impulse acts at once, and with mass 1 the speed equals the push.
TEST_F(PhysicsTest, ExplosionPushesBodiesAwayWithLinearFalloff) {
    auto* near = body(ball("Near", {2, 0, 0}, 0.1f), 1, false);
    auto* far = body(ball("Far", {0, 0, -6}, 0.1f), 1, false);
    auto* outside = body(ball("Outside", {12, 0, 0}, 0.1f), 1, false);
    auto* lifted = body(ball("Lifted", {-3, 0, 0}, 0.1f), 2, false);
    for (auto* rb : {near, far, outside}) rb->addExplosionForce(10, {0, 0, 0}, 10, 0, ForceMode::Impulse);
    // The upward modifier of 1 lowers the blast centre for the direction only. The strength still
    // uses the true distance of 3: 10 * (1 - 3/10) = 7, and mass 2 halves it to 3.5.
    lifted->addExplosionForce(10, {0, 0, 0}, 10, 1, ForceMode::Impulse);

    const float eps = 1e-4f;
    // The length of the difference checks all three components at once, so a sideways push would
    // fail too.
    EXPECT_NEAR(glm::length(near->velocity() - glm::vec3(8, 0, 0)), 0, eps);   // 10 * (1 - 2/10)
    EXPECT_NEAR(glm::length(far->velocity() - glm::vec3(0, 0, -4)), 0, eps);   // 10 * (1 - 6/10)
    EXPECT_EQ(outside->velocity(), glm::vec3(0.0f));
    // centred 1 below for the direction: (-3, 1, 0) normalised, size 7, mass 2
    const glm::vec3 expected = glm::normalize(glm::vec3(-3, 1, 0)) * 3.5f;
    EXPECT_NEAR(glm::length(lifted->velocity() - expected), 0, eps);
}

TEST_F(PhysicsTest, LayerMatrixDecidesWhetherABodyRestsOrFallsThrough) {
    for (bool collide : {true, false}) {
        sb::World w;
        auto& p = w.addSubsystem<sb::PhysicsWorld>();
        // Set on a world created for this round, so the switch cannot leak into the other one.
        p.setLayerCollision(3, 4, collide);
        sb::GameObject* ground = w.createObject("Ground");
        ground->setLayer(3);
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<sb::BoxCollider>()->setSize({10, 1, 10});
        sb::GameObject* b = w.createObject("Ball");
        b->setLayer(4);
        b->transform().setPosition({0, 1, 0});
        b->addComponent<sb::SphereCollider>();
        b->addComponent<sb::Rigidbody>();
        for (int i = 0; i < 50; ++i) w.frame(0.02);
        if (collide) EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
        else EXPECT_LT(b->transform().position().y, -2.0f);
    }
}

TEST_F(PhysicsTest, GravitySwitchAndKinematicBodiesIgnoreForces) {
    auto* floating = body(ball("Floating", {0, 5, 0}, 0.5f), 1, false);
    auto* kinematic = body(ball("Kinematic", {5, 5, 0}, 0.5f));
    kinematic->setIsKinematic(true);
    run(10);
    // Compared exactly: a body without gravity or velocity must not drift at all.
    EXPECT_EQ(floating->transform().position().y, 5.0f);
    kinematic->addForce({0, 100, 0}, ForceMode::Impulse);
    run(10);
    EXPECT_EQ(kinematic->transform().position(), glm::vec3(5, 5, 0));
    floating->setUseGravity(true);
    run(10);
    // The margin is thin. Ten steps that add gravity to the velocity before moving drop 9.81 *
    // 0.0004 * 55 = 0.216, to 4.784, whereas g t^2 / 2 would give only 0.196.
    EXPECT_LT(floating->transform().position().y, 4.8f);
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformTeleportsIt) {
    sb::GameObject* b = ball("Ball", {0, 0, 0}, 0.5f);
    auto* rb = body(b, 1, false);
    rb->setVelocity({1, 0, 0});
    run(1);
    b->transform().setPosition({10, 0, 0});
    run(1);
    // The new position replaces the simulated one and the kept velocity adds one step of 0.02;
    // blending the two would land elsewhere.
    EXPECT_NEAR(b->transform().position().x, 10.02f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

// A small pile with spinning bodies; two runs of it must agree to the bit.
std::vector<glm::vec3> runPile() {
    sb::World w;
    w.addSubsystem<sb::PhysicsWorld>();
    sb::GameObject* ground = w.createObject("Ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<sb::BoxCollider>()->setSize({20, 1, 20});
    std::vector<sb::GameObject*> bodies;
    for (int i = 0; i < 6; ++i) {
        sb::GameObject* o = w.createObject("B" + std::to_string(i));
        // Sideways offsets and tilts make the boxes topple and hit one another, which gives the
        // solver many contacts to order. The last box starts at (1.5, 6.5, 0.2), the point the
        // test below compares with, so change both together.
        o->transform().setPosition({0.3f * i, 1.0f + 1.1f * i, 0.2f * (i % 2)});
        o->transform().setEulerAngles({10.0f * i, 20.0f * i, 0});
        o->addComponent<sb::BoxCollider>();
        o->addComponent<sb::Rigidbody>();
        bodies.push_back(o);
    }
    for (int i = 0; i < 150; ++i) w.frame(0.02);
    std::vector<glm::vec3> out;
    for (auto* o : bodies) out.push_back(o->transform().position());
    return out;
}

TEST(PhysicsDeterminism, SameSceneSameSteps_SameResult) {
    const auto a = runPile(), b = runPile();
    // Exact equality is intended: a tolerance would hide results that depend on memory addresses
    // or on state left by an earlier world.
    EXPECT_EQ(a, b);
    EXPECT_NE(a[5], glm::vec3(1.5f, 6.5f, 0.2f));  // they did move
}

}  // namespace
}  // namespace sbtest
