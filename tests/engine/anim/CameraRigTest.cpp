// Camera rigs: following with an offset, extensions after the body stage, the
// brain taking the pose of the live rig by priority, blends.
#include <gtest/gtest.h>

#include "tests/support/ExpectGlm.h"

#include "engine/anim/CameraBrain.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace {

using sb::test::expectVecNear;

// Pins the x of the raw position after the body stage; records the stages it sees.
class PinX : public sb::CameraExtension {
    SB_COMPONENT(PinX)
public:
    float x = 10;
    std::vector<sb::CameraStage> stages;
    void postPipelineStageCallback(sb::VirtualCamera&, sb::CameraStage stage, sb::CameraState& state, float) override {
        stages.push_back(stage);
        if (stage == sb::CameraStage::Body) state.rawPosition.x = x;
    }
};

class Rigs : public ::testing::Test {
protected:
    void SetUp() override {
        auto* camObj = w.createObject("Main Camera");
        camera = camObj->addComponent<sb::Camera>();
        brain = camObj->addComponent<sb::CameraBrain>();
        brain->setDefaultBlend(0);
        player = w.createObject("Player");
        player->transform().setPosition({2, 1, 0});
    }
    sb::VirtualCamera* rig(const char* name, int priority, glm::vec3 at) {
        auto* o = w.createObject(name);
        o->transform().setPosition(at);
        auto* r = o->addComponent<sb::VirtualCamera>();
        r->setPriority(priority);
        return r;
    }
    glm::vec3 camPos() const { return camera->transform().position(); }
    sb::World w;
    sb::Camera* camera = nullptr;
    sb::CameraBrain* brain = nullptr;
    sb::GameObject* player = nullptr;
};

TEST_F(Rigs, FollowsTargetWithOffsetAndStaysWhenReleased) {
    auto* cam = rig("CM vcam", 10, {0, 0, 0});
    cam->setFollow(&player->transform());
    cam->setFollowOffset({0, 3, -6});
    cam->setFieldOfView(50);
    w.frame(0.02);
    expectVecNear(camPos(), {2, 4, -6});
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 50);
    player->transform().setPosition({-1, 1, 5});
    w.frame(0.02);
    expectVecNear(camPos(), {-1, 4, -1});

    // Following nothing: the rig keeps its last pose; moving the rig moves the camera.
    cam->setFollow(nullptr);
    player->transform().setPosition({50, 0, 0});
    w.frame(0.02);
    expectVecNear(camPos(), {-1, 4, -1});
    cam->transform().setLocalPosition(cam->transform().localPosition() + glm::vec3(0, 26, 0));
    w.frame(0.02);
    expectVecNear(camPos(), {-1, 30, -1});
}

TEST_F(Rigs, ExtensionRunsAfterEachStageAndPinsXAfterTheBody) {
    auto* cam = rig("CM vcam", 10, {0, 0, 0});
    auto* pin = cam->gameObject().addComponent<PinX>();
    cam->setFollow(&player->transform());
    cam->setFollowOffset({0, 2, -4});
    cam->setLookAt(&player->transform());
    w.frame(0.02);
    // x pinned, y and z as the body computed
    expectVecNear(camPos(), {10, 3, -4});
    EXPECT_EQ(pin->stages, (std::vector<sb::CameraStage>{sb::CameraStage::Body, sb::CameraStage::Aim, sb::CameraStage::Noise,
                                                          sb::CameraStage::Finalize}));
    // The aim stage saw the pinned position: the camera looks from x 10 towards the player at x 2.
    const glm::vec3 fwd = camera->transform().forward();
    expectVecNear(fwd, glm::normalize(glm::vec3(2, 1, 0) - glm::vec3(10, 3, -4)));
    pin->setEnabled(false);
    w.frame(0.02);
    EXPECT_NEAR(camPos().x, 2, 1e-4);
}

TEST_F(Rigs, HighestPriorityWinsTiesGoToTheLastEnabled) {
    auto* low = rig("Low", 10, {1, 0, 0});
    auto* high = rig("High", 20, {2, 0, 0});
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), high);
    expectVecNear(camPos(), {2, 0, 0});

    low->setPriority(30);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), low);

    high->setPriority(30);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), high) << "equal priority: the one enabled later (High)";
    low->setEnabled(false);
    low->setEnabled(true);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), low) << "re-enabled, Low is now the later one";

    low->gameObject().setActive(false);  // an inactive rig is never live
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), high);
    high->setEnabled(false);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), nullptr);
    // No rig: the camera stays where the last live rig put it.
    expectVecNear(camPos(), {2, 0, 0});
}

// Rigs announce themselves to the brain; these are the ways one comes and goes.
TEST_F(Rigs, ARigCountsFromItsEnableUntilItsDisableOrDestroy) {
    auto* base = rig("Base", 10, {1, 0, 0});
    auto* holder = w.createObject("Holder");
    holder->setActive(false);
    auto* late = w.createObject("Late", holder)->addComponent<sb::VirtualCamera>();
    late->setPriority(20);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), base) << "a rig under an inactive parent is not a candidate";
    holder->setActive(true);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), late) << "activated later";
    w.destroy(late);
    w.frame(0.02);  // the destroy happens at the end of this frame
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), base) << "the destroyed rig is gone from the brain";
    auto* top = rig("Top", 30, {3, 0, 0});
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), top);
    w.destroy(&top->gameObject());
    w.frame(0.02);
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), base) << "its object destroyed";
}

// An extension that switches another rig off while the brain is updating the rigs.
class SwitchOff : public sb::CameraExtension {
    SB_COMPONENT(SwitchOff)
public:
    sb::VirtualCamera* other = nullptr;
    void postPipelineStageCallback(sb::VirtualCamera&, sb::CameraStage stage, sb::CameraState&, float) override {
        if (stage == sb::CameraStage::Finalize && other) other->setEnabled(false);
    }
};

TEST_F(Rigs, ARigSwitchedOffDuringTheBrainsUpdateIsNotLive) {
    auto* first = rig("First", 10, {1, 0, 0});
    auto* second = rig("Second", 20, {2, 0, 0});
    first->gameObject().addComponent<SwitchOff>()->other = second;
    w.frame(0.02);
    EXPECT_EQ(brain->liveCamera(), first);
    expectVecNear(camPos(), {1, 0, 0});
}

TEST_F(Rigs, SwitchBlendsOverTheBlendTime) {
    brain->setDefaultBlend(1);
    auto* a = rig("A", 10, {0, 0, 0});
    w.frame(0.25);
    // the first rig is a cut
    expectVecNear(camPos(), {0, 0, 0});
    auto* b = rig("B", 20, {8, 0, 0});
    w.frame(0.25);  // blend starts here from (0, 0, 0)
    expectVecNear(camPos(), {0, 0, 0});
    EXPECT_TRUE(brain->isBlending());
    w.frame(0.25);
    w.frame(0.25);  // halfway: smoothstep(0.5) = 0.5
    expectVecNear(camPos(), {4, 0, 0});
    w.frame(0.25);
    w.frame(0.25);
    EXPECT_FALSE(brain->isBlending());
    expectVecNear(camPos(), {8, 0, 0});
    (void)a;
    (void)b;
}

TEST_F(Rigs, DampingLagsThenSettles) {
    auto* cam = rig("CM vcam", 10, {0, 0, 0});
    cam->setFollow(&player->transform());
    cam->setFollowOffset({0, 0, 0});
    cam->setDamping({1, 0, 0});
    w.frame(0.1);
    // the first frame snaps
    expectVecNear(camPos(), {2, 1, 0});
    player->transform().setPosition({12, 1, 0});
    w.frame(0.1);
    EXPECT_GT(camPos().x, 2.5f);
    EXPECT_LT(camPos().x, 11.0f);
    EXPECT_FLOAT_EQ(camPos().y, 1) << "undamped axes follow at once";
    for (int i = 0; i < 10; ++i) w.frame(0.1);
    EXPECT_NEAR(camPos().x, 12, 0.11f) << "99% of the gap closed in the damping time";
}

}  // namespace
