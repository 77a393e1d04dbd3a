#include "tests/engine/physics/PhysicsFixture.h"

namespace sbtest {
namespace {

TEST_F(PhysicsTest, CharacterControllerStopsAtWhatItMeetsAndSlidesAlongIt) {
    box("Wall", {2, 1, 0}, {1, 4, 20});      // face at x = 1.5
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});  // top at y = 0
    struct Case {
        glm::vec3 start, motion, expected;
        uint32_t flags;
    } cases[] = {
        {{0, 1.5f, 0}, {3, 0, 0}, {0.98f, 1.5f, 0}, sb::CollisionSides},     // into the wall: stops, skin 0.02
        {{0, 1.5f, 0}, {3, 0, 4}, {0.98f, 1.5f, 4}, sb::CollisionSides},     // slides along it
        {{0, 1.5f, 0}, {-3, 0, 0}, {-3, 1.5f, 0}, sb::CollisionNone},        // away from it: free
        {{-4, 3, 0}, {0, -5, 0}, {-4, 1.02f, 0}, sb::CollisionBelow},        // lands on the ground
        {{-4, 1.5f, 0}, {6, -1, 0}, {0.98f, 1.02f, 0}, sb::CollisionSides | sb::CollisionBelow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.motion.x << "," << c.motion.y << "," << c.motion.z);
        sb::GameObject* o = world.createObject("Walker");
        o->transform().setPosition(c.start);
        auto* cc = o->addComponent<sb::CharacterController>();  // radius 0.5, height 2
        const uint32_t flags = cc->move(c.motion);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(cc->isGrounded(), (c.flags & sb::CollisionBelow) != 0);
        const glm::vec3 p = o->transform().position();
        EXPECT_NEAR(p.x, c.expected.x, 0.01f);
        EXPECT_NEAR(p.y, c.expected.y, 0.01f);
        EXPECT_NEAR(p.z, c.expected.z, 0.01f);
        o->setActive(false);  // out of the next case's way
    }
}

TEST_F(PhysicsTest, CharacterControllerPushesNothingAndIgnoresTriggers) {
    box("Mist", {1, 1, 0}, {1, 4, 4}, true);
    sb::GameObject* o = world.createObject("Walker");
    o->transform().setPosition({0, 1, 0});
    auto* cc = o->addComponent<sb::CharacterController>();
    o->addComponent<sb::SphereCollider>()->setCenter({0, 0, 0.2f});  // its own body's collider is not an obstacle
    EXPECT_EQ(cc->move({3, 0, 0}), sb::CollisionNone);
    EXPECT_NEAR(o->transform().position().x, 3.0f, 1e-4f);
}

}  // namespace
}  // namespace sbtest
