// The small camera components: the vertical follower, the scan view's pinch zoom of
// the device camera, and a card model turning to face the viewer only while the
// scanner has its card selected.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/core/World.h"
#include "engine/device/DeviceCamera.h"
#include "engine/render/Camera.h"
#include "game/menu/CameraControl.h"
#include "game/menu/LookAtCamera.h"
#include "game/menu/PinchZoom.h"

namespace game::camera_test {

constexpr double kStep = 0.02;

// A device camera whose zoom goes 1 .. 4 and remembers what it was given.
class ZoomingCamera final : public sb::DeviceCamera {
public:
    sb::Result<void> open() override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    const sb::CameraFrame& latestFrame() const override { return m_frame; }
    std::optional<sb::ZoomRange> zoomRange() const override { return sb::ZoomRange{1, 4}; }
    void setZoom(float factor) override {
        given.push_back(factor);
        m_zoom = std::clamp(factor, 1.0f, 4.0f);
    }
    float zoom() const override { return m_zoom; }

    std::vector<float> given;

private:
    sb::CameraFrame m_frame;
    float m_zoom = 1;
};

TEST(CameraControl, EasesItsHeightTowardsTheTargetPlusOffsetKeepingXAndZ) {
    sb::World world;
    world.time().fixedDeltaTime = kStep;
    sb::GameObject* target = world.createObject("Target");
    target->transform().setPosition({3, 2, 7});
    sb::GameObject* eye = world.createObject("Eye");
    eye->transform().setPosition({1, 0, -5});
    auto* follow = eye->addComponent<CameraControl>();
    follow->targetFollow = target;
    follow->offset = 4;
    follow->smoother = 5;  // a tenth of the gap per 0.02 s step

    world.frame(kStep);  // started; physics steps call it from the next frame on
    world.frame(kStep);
    EXPECT_NEAR(eye->transform().position().y, 0.6f, 1e-4);  // 0 + (6 - 0) * 0.1
    for (int i = 0; i < 200; ++i) world.frame(kStep);
    const glm::vec3 p = eye->transform().position();
    EXPECT_NEAR(p.y, 6, 1e-3);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.z, -5);
}

class Pinch : public ::testing::Test {
protected:
    Pinch() {
        device = &world.addSubsystem<ZoomingCamera>();
        zoom = world.createObject("ScanView")->addComponent<PinchZoom>();
    }
    // Fingers at the given x positions (y 300), then moved to the new ones.
    void drag(std::vector<float> from, std::vector<float> to) {
        for (size_t i = 0; i < from.size(); ++i) world.input().pointerDown(int(i), {from[i], 300});
        world.frame(kStep);
        for (size_t i = 0; i < to.size(); ++i) world.input().pointerMove(int(i), {to[i], 300});
        world.frame(kStep);
        for (size_t i = 0; i < to.size(); ++i) world.input().pointerUp(int(i), {to[i], 300});
        world.frame(kStep);
    }

    sb::World world;
    ZoomingCamera* device = nullptr;
    PinchZoom* zoom = nullptr;
};

TEST_F(Pinch, SpreadingZoomsInByTheSpeedPerPixelAndTheDeviceGetsAWholeNumber) {
    drag({500, 700}, {450, 750});  // 200 px apart, then 300: +100 px
    EXPECT_FLOAT_EQ(zoom->CurrentCameraZoom, 4) << "100 x 0.05 = 5, held at the largest zoom";
    ASSERT_FALSE(device->given.empty());
    EXPECT_EQ(device->given.back(), 4);

    zoom->CurrentCameraZoom = 0;
    drag({500, 700}, {480, 720});  // +40 px: 2, given as 2
    EXPECT_NEAR(zoom->CurrentCameraZoom, 2, 1e-4);
    EXPECT_EQ(device->given.back(), 2);
    drag({500, 700}, {505, 695});  // -10 px: 1.5, truncated to 1
    EXPECT_NEAR(zoom->CurrentCameraZoom, 1.5f, 1e-4);
    EXPECT_EQ(device->given.back(), 1);
}

TEST_F(Pinch, NeverGoesBelowZero) {
    drag({400, 800}, {500, 700});  // -200 px
    EXPECT_EQ(zoom->CurrentCameraZoom, 0);
    EXPECT_EQ(device->given.back(), 0);
}

TEST_F(Pinch, OneOrThreeFingersDoNothing) {
    drag({500}, {900});
    drag({300, 500, 700}, {100, 500, 900});
    EXPECT_EQ(zoom->CurrentCameraZoom, 0);
    EXPECT_TRUE(device->given.empty());
}

TEST(LookAtCamera, OnlyTheSelectedCardsModelTurnsAboutTheVerticalToFaceTheCamera) {
    sb::World world;
    sb::GameObject* eye = world.createObject("MainCamera");
    eye->setTag("MainCamera");
    eye->transform().setPosition({5, 3, 0});  // to the right of the cards and above them
    eye->addComponent<sb::Camera>();

    const sb::GameObject* selected = nullptr;
    auto card = [&](const char* name) {
        sb::GameObject* root = world.createObject(name);
        sb::GameObject* model = world.createObject("Model", root);
        auto* look = root->addComponent<LookAtCamera>();
        look->forLookTarget = model;
        look->selectedMarker = [&selected] { return selected; };
        return root;
    };
    sb::GameObject* a = card("CardA");
    sb::GameObject* b = card("CardB");
    b->transform().setPosition({0, 0, 5});

    world.frame(kStep);
    const glm::vec3 untouched = a->child(0)->transform().localEulerAngles();
    EXPECT_EQ(untouched, glm::vec3(0)) << "nothing selected, nothing turns";

    selected = a;
    world.frame(kStep);
    const glm::vec3 turned = a->child(0)->transform().localEulerAngles();
    EXPECT_NEAR(turned.x, 0, 1e-3);
    EXPECT_NEAR(turned.z, 0, 1e-3);
    EXPECT_NEAR(turned.y, 90, 1e-2) << "the camera is straight along +x";
    EXPECT_EQ(b->child(0)->transform().localEulerAngles(), glm::vec3(0));
}

}  // namespace game::camera_test
