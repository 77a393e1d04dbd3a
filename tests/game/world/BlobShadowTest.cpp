// The blob shadow: on the ground straight below its character, smaller and
// fainter with height, through solid shapes that are not ground, hidden over a gap.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "game/world/BlobShadow.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// The character is a bare object, and the disc is its child, so the disc would rise with it if
// BlobShadow did not place it again. standAt() moves the character and runs the one frame in which
// that happens.
class BlobShadowTest : public RunWorldTest {
protected:
    BlobShadowTest() {
        // Centred at y -0.5 and 1 high, so its top is at y 0; it reaches from z -30 to 30.
        box("Ground", "Ground", {0, -0.5f, 0}, {14, 1, 60});
        owner = world.createObject("Character");
        disc = world.createObject("BlobShadow", owner);
        renderer = disc->addComponent<sb::MeshRenderer>();
        renderer->setMesh(sb::Mesh::primitive(sb::PrimitiveType::Cylinder));
        renderer->setSharedMaterial(std::make_shared<sb::Material>());
        shadow = disc->addComponent<BlobShadow>();
        frames(1);
    }
    void standAt(glm::vec3 p) {
        owner->transform().setPosition(p);
        frames(1);
    }

    sb::GameObject* owner = nullptr;
    sb::GameObject* disc = nullptr;
    sb::MeshRenderer* renderer = nullptr;
    BlobShadow* shadow = nullptr;
};

TEST_F(BlobShadowTest, LiesOnTheGroundBelowAndShrinksAndFadesWithHeight) {
    const struct {
        float height;
        float share;  // of size and opacity: 1 on the ground, 0.45 from 8 up
    } cases[] = {{0, 1}, {4, 0.725f}, {8, 0.45f}, {20, 0.45f}};
    // The share falls in a straight line from 1 to 0.45 over 8 units, then stays: at height 4 it
    // is 1 - 0.55 * 4 / 8 = 0.725.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        standAt({2, c.height, 5});
        EXPECT_TRUE(renderer->enabled());
        const glm::vec3 p = disc->transform().position();
        EXPECT_NEAR(p.x, 2, 1e-4);
        EXPECT_NEAR(p.y, BlobShadow::kLift, 1e-3);
        EXPECT_NEAR(p.z, 5, 1e-4);
        EXPECT_NEAR(disc->transform().localScale().x, shadow->size * c.share, 1e-4);
        EXPECT_NEAR(renderer->sharedMaterial()->color().a, shadow->opacity * c.share, 1e-4);
    }
}

TEST_F(BlobShadowTest, LooksThroughSolidsThatAreNotGroundAndHidesOverAGap) {
    // This box spans y 1.5 to 2.5, between the character at 4 and the ground at 0. A shadow that
    // stopped at the first solid would lie at 2.5.
    box("WallTop", "Limits", {2, 2, 5}, {1, 1, 1});
    standAt({2, 4, 5});
    EXPECT_TRUE(renderer->enabled());
    EXPECT_NEAR(disc->transform().position().y, BlobShadow::kLift, 1e-3) << "on the ground under the wall";

    standAt({2, 4, 40});  // past the ground's end
    EXPECT_FALSE(renderer->enabled());
    // Hiding must be undone by the shadow itself, since nothing here enables the renderer again.
    standAt({0, 1, 0});
    EXPECT_TRUE(renderer->enabled()) << "back over ground";
}

}  // namespace
}  // namespace game::test
