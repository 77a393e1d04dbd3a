/*
 * Checks what raycasts and sphere overlaps return as the scene changes. Small lambdas turn a query
 * into a name or a number, so one scene can be probed before and after each change. Many changes
 * are followed by a query with no frame in between, so queries must reflect the current transforms
 * and collider settings and not those of the last step. Where frames do run, the cases check that
 * moves reach colliders through parents and bodies.
 */
#include <algorithm>
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace sbtest {
namespace {

using sb::QueryTriggers;

TEST_F(PhysicsTest, RaycastHonoursDistanceLayerMaskAndTriggers) {
    box("Sensor", {0, 0, 2}, {1, 1, 1}, true);
    box("Near", {0, 0, 5}, {1, 1, 1});
    sb::GameObject* far = box("Far", {0, 0, 10}, {1, 1, 1});
    far->setLayer(3);
    box("Hidden", {0, 0, 1}, {1, 1, 0.5f})->setLayer(sb::kIgnoreRaycastLayer);
    struct Case {
        float maxDistance;
        uint32_t mask;
        QueryTriggers triggers;
        const char* hit;  // nullptr: no hit
        float distance;
    } cases[] = {
        {1.0f, sb::kDefaultRaycastLayers, QueryTriggers::Collide, nullptr, 0},
        {3.0f, sb::kDefaultRaycastLayers, QueryTriggers::Collide, "Sensor", 1.5f},
        {3.0f, sb::kDefaultRaycastLayers, QueryTriggers::Ignore, nullptr, 0},
        {100.0f, sb::kDefaultRaycastLayers, QueryTriggers::Ignore, "Near", 4.5f},
        {100.0f, 1u << 3, QueryTriggers::Collide, "Far", 9.5f},
        {9.4f, 1u << 3, QueryTriggers::Collide, nullptr, 0},
        {100.0f, 0, QueryTriggers::Collide, nullptr, 0},
        {100.0f, sb::kAllLayers, QueryTriggers::Collide, "Hidden", 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxDistance << " mask " << c.mask);
        // The direction has length 2 on purpose. Distances are still expected in world units:
        // Sensor is hit at 1.5, not at 0.75.
        auto hit = physics.raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, c.triggers);
        if (!c.hit) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->gameObject().name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // The ray starts at z = 0 and runs straight along z, so the z of the hit point equals the
        // distance.
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    }
}

TEST_F(PhysicsTest, RaycastFindsChildrenOfAMovedRootWhereTheyAreNow) {
    sb::GameObject* root = world.createObject("Piece");
    sb::GameObject* a = box("A", {-2, 0, 0}, {1, 1, 1}, false, root);
    box("B", {2, 0, 0}, {1, 1, 1}, false, root);
    run(1);
    auto down = [&](float x) { return physics.raycast({x, 5, 0}, {0, -1, 0}, 10); };
    ASSERT_TRUE(down(2));
    EXPECT_EQ(down(2)->gameObject().name(), "B");
    root->transform().setPosition({0, 0, 3});  // no step in between
    // B moved with its root to z = 3, so a ray down at z = 0 has to miss it.
    EXPECT_FALSE(down(2));
    a->transform().setLocalPosition({2, 1, -3});  // moved within the root: now at (2, 1, 0)
    auto hit = down(2);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, a->getComponent<sb::Collider>());
    // A's top face is now at y = 1.5 and the ray starts at y = 5, which leaves 3.5.
    EXPECT_NEAR(hit->distance, 3.5f, 1e-3f);
    EXPECT_EQ(hit->rigidbody, nullptr);
}

// Covers three routes by which a collider can move without its own transform being set: through a
// parent in the middle of the tree, through a change of parent, and through the parent of an
// object that has a body.
TEST_F(PhysicsTest, CollidersFollowMovesDeepInTheTreeParentChangesAndABodysAncestors) {
    sb::GameObject* rootA = world.createObject("RootA");
    sb::GameObject* mid = world.createObject("Mid", rootA);
    sb::GameObject* deep = box("Deep", {0, 0, 0}, {1, 1, 1}, false, mid);
    sb::GameObject* rootB = world.createObject("RootB");
    rootB->transform().setPosition({10, 0, 0});
    sb::GameObject* holder = world.createObject("Holder");
    sb::GameObject* kin = box("Kinematic", {0, 0, 0}, {1, 1, 1}, false, holder);
    kin->transform().setLocalPosition({-10, 0, 0});
    body(kin, 1, false)->setIsKinematic(true);
    run(1);
    auto down = [&](float x) {
        auto hit = physics.raycast({x, 5, 0}, {0, -1, 0}, 10);
        return hit ? hit->gameObject().name() : std::string("none");
    };
    ASSERT_EQ(down(0), "Deep");
    ASSERT_EQ(down(-10), "Kinematic");

    mid->transform().setLocalPosition({3, 0, 0});  // a grandchild of the root moves along
    run(1);
    EXPECT_EQ(down(0), "none");
    EXPECT_EQ(down(3), "Deep");

    // Passing false keeps the local position, so Deep takes its place from RootB instead of
    // staying where it was in the world.
    deep->transform().setParent(&rootB->transform(), false);  // now at (10, 0, 0), in RootB's group
    run(1);
    EXPECT_EQ(down(3), "none");
    EXPECT_EQ(down(10), "Deep");
    // Moving the old root as well shows that Deep no longer follows it: a leftover link would pull
    // it to z = 20, out of the ray's path.
    rootA->transform().setPosition({0, 0, 20});
    rootB->transform().setPosition({12, 0, 0});
    run(1);
    EXPECT_EQ(down(10), "none");
    EXPECT_EQ(down(12), "Deep");

    holder->transform().setPosition({0, 0, 0.0f});  // unchanged: nothing moves
    holder->transform().setPosition({-5, 0, 0});    // the body's parent carries it to x = -15
    run(1);
    EXPECT_EQ(down(-10), "none");
    EXPECT_EQ(down(-15), "Kinematic");
}

TEST_F(PhysicsTest, ChildrenKeepTheirIdentityWhenASiblingLeavesAndReturns) {
    sb::GameObject* root = world.createObject("Piece");
    std::vector<sb::GameObject*> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(ball("K" + std::to_string(i), {3.0f * i, 0, 0}, 0.5f, false, root));
    // Demands exactly one collider at the spot, so a duplicate or a leftover gives "?" just as a
    // missing one does.
    auto at = [&](int i) {
        auto found = physics.overlapSphere({3.0f * i, 0, 0}, 0.1f);
        return found.size() == 1 ? found[0]->gameObject().name() : std::string("?");
    };
    // The siblings leave in two different ways, one by its collider and one by its object. They
    // come first in the list, so a lookup by position among the remaining children would name K2
    // and K3 wrongly.
    kids[0]->getComponent<sb::Collider>()->setEnabled(false);
    kids[1]->setActive(false);
    EXPECT_EQ(physics.overlapSphere({3, 0, 0}, 0.1f).size(), 0u);
    EXPECT_EQ(at(2), "K2");
    EXPECT_EQ(at(3), "K3");
    auto hit = physics.raycast({9, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject().name(), "K3");
    // They return in the opposite order to how they left, so their names must not depend on the
    // order of insertion.
    kids[1]->setActive(true);
    kids[0]->getComponent<sb::Collider>()->setEnabled(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(i), "K" + std::to_string(i));
}

// Follows the near face of one box through a chain of edits, each building on the last: 5 - 0.5 =
// 4.5, then 5 - 1.5 = 3.5 with size 3, then 6 - 1.5 = 4.5 with the centre moved by 1. Reordering
// the steps changes the expected numbers.
TEST_F(PhysicsTest, ChangesToShapeTriggerFlagLayerAndBodyTakeEffect) {
    sb::GameObject* o = box("Target", {0, 0, 5}, {1, 1, 1});
    auto* c = o->getComponent<sb::BoxCollider>();
    auto distance = [&](uint32_t mask = sb::kAllLayers) {
        auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 100, mask, QueryTriggers::Ignore);
        // -1 stands for no hit, which no real distance can equal.
        return hit ? hit->distance : -1.0f;
    };
    EXPECT_NEAR(distance(), 4.5f, 1e-3f);
    c->setSize({1, 1, 3});
    EXPECT_NEAR(distance(), 3.5f, 1e-3f);
    c->setCenter({0, 0, 1});
    EXPECT_NEAR(distance(), 4.5f, 1e-3f);
    o->transform().setLocalScale({1, 1, 2});  // size 6 around z = 5 + 2
    EXPECT_NEAR(distance(), 4.0f, 1e-3f);
    o->setLayer(6);
    EXPECT_EQ(distance(~(1u << 6)), -1.0f);
    c->setIsTrigger(true);
    EXPECT_EQ(distance(), -1.0f);
    c->setIsTrigger(false);
    // a body added later takes the collider along; removing it leaves the collider static
    auto* rb = body(o, 1, false);
    EXPECT_EQ(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, sb::kAllLayers)->rigidbody, rb);
    rb->setVelocity({0, 0, 10});
    run(5);  // 1 unit further
    EXPECT_NEAR(distance(), 5.0f, 1e-3f);
    // The velocity was never cleared, so an unchanged distance after five more steps shows that
    // the body has left the simulation while its collider stays behind as an obstacle.
    rb->setEnabled(false);
    run(5);
    EXPECT_NEAR(distance(), 5.0f, 1e-3f);
    EXPECT_EQ(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, sb::kAllLayers)->rigidbody, nullptr);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, ScalingARootScalesEveryColliderUnderIt) {
    sb::GameObject* root = world.createObject("Piece");
    box("A", {-2, 0, 0}, {1, 1, 1}, false, root);
    ball("B", {2, 0, 0}, 0.5f, false, root);
    box("C", {0, 0, 2}, {1, 1, 1}, true, root);
    auto down = [&](float x, float z) {
        auto hit = physics.raycast({x, 5, z}, {0, -1, 0}, 10);
        // Packs name and distance in tenths into one string, so "A@45" means A was hit after 4.5
        // units; rounding absorbs small float errors.
        return hit ? hit->gameObject().name() + "@" + std::to_string(static_cast<int>(std::lround(hit->distance * 10)))
                   : std::string("none");
    };
    EXPECT_EQ(down(-2, 0), "A@45");
    root->transform().setLocalScale({2, 2, 2});  // A at x -4 size 2, B at x 4 radius 1, C at z 4
    EXPECT_EQ(down(-2, 0), "none");
    // Only reached if offset and size both scale: A now spans x = -5 to -3, while an unscaled box
    // at -4 would end at -4.5. The ray for C at z = 4.9 works the same way.
    EXPECT_EQ(down(-4.9f, 0), "A@40");
    EXPECT_EQ(down(4, 0), "B@40");
    EXPECT_EQ(down(0, 4.9f), "C@40");
}

TEST_F(PhysicsTest, OverlapSphereFindsExactlyTheShapesWithinTheRadius) {
    sb::GameObject* inside = ball("Inside", {0.5f, 0, 0}, 0.2f);
    sb::GameObject* touching = box("Reaching", {0, 0, 2.4f}, {1, 1, 1});  // nearest face at 1.9
    // The corner at (1.6, 1.6) is the nearest point, so a test on bounding boxes alone would
    // wrongly report it.
    box("Corner", {2.1f, 2.1f, 0}, {1, 1, 1});  // its box overlaps the sphere's box; its nearest edge is 2.26 away
    box("Far", {0, 5, 0}, {1, 1, 1});
    box("OtherLayer", {0, -1, 0}, {1, 1, 1})->setLayer(5);
    sb::GameObject* sensor = ball("Sensor", {-1, 0, 0}, 0.5f, true);
    sb::GameObject* mover = ball("Mover", {0, 0, -1.5f}, 0.4f);
    body(mover, 1, false);

    auto names = [&](uint32_t mask, QueryTriggers triggers) {
        std::vector<std::string> out;
        for (sb::Collider* c : physics.overlapSphere({0, 0, 0}, 2.0f, mask, triggers))
            out.push_back(c->gameObject().name());
        return out;
    };
    const uint32_t notFive = ~(1u << 5);
    // Vectors are compared, so order counts: the names are expected in the order the objects were
    // created.
    EXPECT_EQ(names(notFive, QueryTriggers::Collide),
              (std::vector<std::string>{"Inside", "Reaching", "Sensor", "Mover"}));
    EXPECT_EQ(names(notFive, QueryTriggers::Ignore), (std::vector<std::string>{"Inside", "Reaching", "Mover"}));
    EXPECT_EQ(names(1u << 5, QueryTriggers::Collide), std::vector<std::string>{"OtherLayer"});
    // A shift of 0.2 takes the face from 1.9 to 2.1, just beyond the radius of 2, and no frame
    // runs before the next query.
    touching->transform().setPosition({0, 0, 2.6f});  // nearest face at 2.1
    inside->setActive(false);
    EXPECT_EQ(names(notFive, QueryTriggers::Collide), (std::vector<std::string>{"Sensor", "Mover"}));
    (void)sensor;
}

}  // namespace
}  // namespace sbtest
