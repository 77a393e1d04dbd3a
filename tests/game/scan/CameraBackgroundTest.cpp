// The camera picture behind the scan scene: it takes each new picture once, and it
// gives the main camera the field of view of the tracker's pinhole, so models at
// tracked poses line up with the cards in the picture.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/scan/CameraBackground.h"

namespace {

sb::CameraFrame picture(int w, int h, std::uint64_t number, std::uint8_t shade) {
    sb::CameraFrame f;
    f.width = w;
    f.height = h;
    f.number = number;
    f.rgba.assign(static_cast<size_t>(w * h * 4), shade);
    return f;
}

TEST(CameraBackground, TakesEachNewPictureOnceAndMatchesTheTrackersPinhole) {
    sb::World world;
    sb::GameObject* eye = world.createObject("Camera");
    auto* camera = eye->addComponent<sb::Camera>();
    auto* background = world.createObject("Background", eye)->addComponent<game::CameraBackground>();
    auto* quad = background->getComponent<sb::MeshRenderer>();
    ASSERT_NE(quad, nullptr);
    EXPECT_FALSE(quad->enabled()) << "nothing to show before the first picture";

    background->draw(picture(640, 480, 0, 9));  // number 0: no picture yet
    EXPECT_FALSE(quad->enabled());

    background->draw(picture(640, 480, 1, 10));
    EXPECT_TRUE(quad->enabled());
    EXPECT_EQ(background->picture()->width, 640);
    EXPECT_EQ(background->picture()->pixels[0], 10);
    // 60 degrees across 640 pixels: the focal length is 320 / tan(30 deg), so 480 rows
    // span 2 atan(240 / 554.26) = 46.83 degrees.
    EXPECT_NEAR(camera->fieldOfView(), 46.83f, 0.01f);
    const glm::vec3 scale = background->transform().localScale();
    EXPECT_NEAR(scale.x / scale.y, 640.0f / 480.0f, 1e-4);
    EXPECT_NEAR(scale.x, 2 * background->distance * std::tan(glm::radians(30.0f)), 1e-3);

    const std::uint64_t version = background->picture()->version;
    background->draw(picture(640, 480, 1, 99));  // the same picture again
    EXPECT_EQ(background->picture()->version, version);
    EXPECT_EQ(background->picture()->pixels[0], 10);

    background->draw(picture(320, 320, 2, 20));  // a square camera
    EXPECT_NEAR(camera->fieldOfView(), 60.0f, 0.01f);
    EXPECT_EQ(background->shownFrame(), 2u);

    sb::CameraFrame broken = picture(4, 4, 3, 30);
    broken.rgba.resize(10);  // fewer bytes than its size says
    background->draw(broken);
    EXPECT_EQ(background->shownFrame(), 2u);
}

}  // namespace
