// Camera matrices and screen queries against values worked out by hand.
#include <gtest/gtest.h>

#include "tests/support/ExpectGlm.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace {

using sb::test::expectVecNear;

class CameraFixture : public ::testing::Test {
protected:
    sb::Camera* make(glm::vec3 pos, glm::vec3 euler) {
        auto* o = w.createObject("Cam");
        o->transform().setPosition(pos);
        o->transform().setEulerAngles(euler);
        auto* c = o->addComponent<sb::Camera>();
        c->setPixelSize(800, 600);
        return c;
    }
    sb::World w;
};

TEST_F(CameraFixture, PerspectiveRaysThroughCentreAndEdges) {
    auto* c = make({0, 1, -10}, {0, 0, 0});
    c->setFieldOfView(90);
    const sb::Ray centre = c->screenPointToRay({400, 300});
    expectVecNear(centre.direction, {0, 0, 1});
    expectVecNear(centre.origin, {0, 1, -10 + 0.3f});  // on the near plane

    // fov 90: the top edge is 45 degrees up; the right edge at aspect 4/3 has tan = 4/3.
    expectVecNear(c->screenPointToRay({400, 600}).direction, glm::normalize(glm::vec3(0, 1, 1)));
    expectVecNear(c->screenPointToRay({800, 300}).direction, glm::normalize(glm::vec3(4.0f / 3, 0, 1)));
    expectVecNear(c->screenPointToRay({0, 0}).direction, glm::normalize(glm::vec3(-4.0f / 3, -1, 1)));
}

TEST_F(CameraFixture, TurnedCameraLooksAlongItsForward) {
    auto* c = make({5, 0, 0}, {0, 90, 0});  // looks along +x
    expectVecNear(c->screenPointToRay({400, 300}).direction, {1, 0, 0});
    // A point 10 ahead and 2 to the camera's right (its right is world -z).
    const glm::vec3 s = c->worldToScreenPoint({15, 0, -2});
    EXPECT_GT(s.x, 400);
    EXPECT_NEAR(s.y, 300, 1e-3);
    EXPECT_NEAR(s.z, 10, 1e-4);
    // And back again.
    expectVecNear(c->screenToWorldPoint(s), {15, 0, -2}, 1e-3f);
    // View matrix: world to camera space.
    expectVecNear(glm::vec3(c->viewMatrix() * glm::vec4(15, 0, -2, 1)), {2, 0, 10});
}

TEST_F(CameraFixture, OrthographicRaysAreParallel) {
    auto* c = make({0, 0, 0}, {0, 0, 0});
    c->setOrthographic(true);
    c->setOrthographicSize(5);
    const sb::Ray top = c->screenPointToRay({400, 600});
    expectVecNear(top.direction, {0, 0, 1});
    expectVecNear(top.origin, {0, 5, 0.3f}, 1e-3f);
    const sb::Ray right = c->screenPointToRay({800, 300});
    expectVecNear(right.origin, {5 * 4.0f / 3, 0, 0.3f}, 1e-3f);
    const glm::vec3 s = c->worldToScreenPoint({-2.5f, 2.5f, 40});
    EXPECT_NEAR(s.x, 400 - 2.5f / (20.0f / 3) * 400, 1e-2);
    EXPECT_NEAR(s.y, 450, 1e-2);
}

TEST_F(CameraFixture, MainIsTheActiveTaggedCamera) {
    EXPECT_EQ(sb::Camera::main(w), nullptr);
    auto* other = make({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(sb::Camera::main(w), nullptr);
    auto* main = make({0, 0, 0}, {0, 0, 0});
    main->gameObject().setTag("MainCamera");
    EXPECT_EQ(sb::Camera::main(w), main);
    main->gameObject().setActive(false);
    EXPECT_EQ(sb::Camera::main(w), nullptr);
    (void)other;
}

}  // namespace
