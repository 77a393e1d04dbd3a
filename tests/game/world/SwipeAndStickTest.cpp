// Touch input of the run: swipes from drags (direction, threshold, several per long
// drag) and the on-screen stick's normalised outputs, clamped and springing back.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiWidget.h"
#include "game/world/FlyController.h"
#include "game/world/SwipeDetector.h"
#include "game/world/UIJoyStick.h"

namespace game {
namespace {

// Length of one step for both fixtures. Each pointer event is followed by at least one such frame,
// in which the components under test react to it.
constexpr double kFrame = 0.02;

class SwipeTest : public ::testing::Test {
protected:
    SwipeTest() {
        detector = world.createObject("Swipes")->addComponent<SwipeDetector>();
        // OnSwipe is static and shared by all detectors, and the callback captures `this`, so the
        // destructor has to remove it by the id kept here.
        listener = SwipeDetector::OnSwipe.add([this](const SwipeData& s) { swipes.push_back(s); });
    }
    ~SwipeTest() override { SwipeDetector::OnSwipe.remove(listener); }
    void frame() { world.frame(kFrame); }
    // Finger down at `from`, then one move per point, then up at the last point.
    void drag(glm::vec2 from, const std::vector<glm::vec2>& path) {
        // Down, every move and up get a frame of their own, so the detector meets each position
        // separately instead of only the last one.
        world.input().pointerDown(0, from);
        frame();
        for (glm::vec2 p : path) {
            world.input().pointerMove(0, p);
            frame();
        }
        // Lifts where the last move ended, so the release adds no travel. With an empty path the
        // finger goes up where it came down.
        world.input().pointerUp(0, path.empty() ? from : path.back());
        frame();
        frame();
    }

    sb::World world;
    SwipeDetector* detector = nullptr;
    int listener = 0;
    std::vector<SwipeData> swipes;
};

// Each axis is measured on its own: (110, 112) travels 10 and 12, about 15.6 along the diagonal,
// and is still no swipe. The direction in rows with a count of 0 is a filler that is not checked.
TEST_F(SwipeTest, ADragBeyondTheThresholdIsASwipeAlongItsLargerAxis) {
    const struct {
        glm::vec2 to;
        int count;
        SwipeDirection direction;
    } cases[] = {
        {{100, 140}, 1, SwipeDirection::Up},    {{100, 60}, 1, SwipeDirection::Down},
        {{140, 100}, 1, SwipeDirection::Right}, {{60, 100}, 1, SwipeDirection::Left},
        {{130, 125}, 1, SwipeDirection::Right}, {{130, 130}, 1, SwipeDirection::Right},  // a tie goes sideways
        {{110, 112}, 0, SwipeDirection::Up},    {{100, 115}, 0, SwipeDirection::Up},     // 15 is not beyond 15
        {{100, 116}, 1, SwipeDirection::Up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
        swipes.clear();
        drag({100, 100}, {c.to});
        // Exactly one also means that the release does not report the same drag a second time.
        ASSERT_EQ(swipes.size(), static_cast<size_t>(c.count));
        if (c.count == 0) continue;
        EXPECT_EQ(swipes[0].Direction, c.direction);
        // StartPosition holds where the finger is now and EndPosition where the swipe began, the
        // reverse of what the names suggest. Code reading these fields has to allow for that.
        EXPECT_EQ(swipes[0].StartPosition, c.to);
        EXPECT_EQ(swipes[0].EndPosition, glm::vec2(100, 100));
    }
}

// After a swipe the travel is measured from that point. From 100, the move to 110 is only 10; 120
// is 20 away, so it swipes and becomes the new origin, and 130 is again too near.
TEST_F(SwipeTest, ALongUpwardDragSwipesEachTimeItHasTravelledFarEnough) {
    std::vector<glm::vec2> path;
    for (float y = 110; y <= 200; y += 10) path.push_back({100, y});
    drag({100, 100}, path);
    // Swipes at 120, 140, 160, 180, 200: each more than 15 beyond the one before.
    ASSERT_EQ(swipes.size(), 5u);
    for (size_t i = 0; i < swipes.size(); ++i) {
        EXPECT_EQ(swipes[i].Direction, SwipeDirection::Up);
        EXPECT_EQ(swipes[i].StartPosition.y, 120 + 20 * static_cast<float>(i));
    }

    swipes.clear();
    // The moves now report nothing, and the release is measured from the first touch: one swipe
    // from 100 to 200.
    detector->detectSwipeOnAfterRelease = true;  // only the lifted finger counts
    drag({100, 100}, path);
    ASSERT_EQ(swipes.size(), 1u);
    EXPECT_EQ(swipes[0].StartPosition, glm::vec2(100, 200));
}

// A stick of radius 50 on a 1280 x 720 canvas (one pixel per unit, origin at the
// screen centre), its base at canvas (-400, -200).
class StickTest : public ::testing::Test {
protected:
    StickTest() {
        sb::UiSystem::install(world);
        sb::GameObject* canvas = world.createObject("Canvas");
        canvas->addComponent<sb::UiCanvas>();
        sb::GameObject* base = world.createObject("Stick", canvas);
        // Inactive until target and clampRadius are set, because the stick derives posDivision
        // from the radius.
        base->setActive(false);
        base->transform().setLocalPosition({-400, -200, 0});
        auto* area = base->addComponent<sb::UiWidget>();
        // Reaches 150 units each way from the base, so the first touch lands on it. Later moves go
        // well outside and must still drive the stick.
        area->width = area->height = 300;
        knob = world.createObject("Knob", base);
        stick = base->addComponent<UIJoyStick>();
        stick->target = knob;
        stick->clampRadius = 50;
        base->setActive(true);
    }
    // Turns an offset from the stick's centre into screen pixels. The centre is at (240, 160), so
    // px(30, -40) is (270, 120).
    static glm::vec2 px(float x, float y) { return {640 - 400 + x, 360 - 200 + y}; }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }

    sb::World world;
    sb::GameObject* knob = nullptr;
    UIJoyStick* stick = nullptr;
};

// An offset is cut to length 50 and divided by 50. (30, -40) is just on the rim and gives (0.6,
// -0.8); (300, 400) is 500 long, shrinks to (30, 40) and gives (0.6, 0.8).
TEST_F(StickTest, OutputsFollowTheClampedKnobAndFallBackToZeroWithIt) {
    EXPECT_FLOAT_EQ(stick->posDivision, 1.0f / 50);
    world.input().pointerDown(0, px(30, -40));
    frames();
    EXPECT_FLOAT_EQ(stick->joyStickPosX, 0.6f);
    EXPECT_FLOAT_EQ(stick->joyStickPosY, -0.8f);

    world.input().pointerMove(0, px(300, 400));  // far out: held on the rim
    frames();
    EXPECT_NEAR(stick->joyStickPosX, 0.6f, 1e-5);
    EXPECT_NEAR(stick->joyStickPosY, 0.8f, 1e-5);
    world.input().pointerMove(0, px(-900, 0));
    frames();
    EXPECT_FLOAT_EQ(stick->joyStickPosX, -1);
    EXPECT_FLOAT_EQ(stick->joyStickPosY, 0);

    world.input().pointerUp(0, px(-900, 0));
    frames(2);
    float last = stick->joyStickPosX;
    EXPECT_GT(last, -1) << "springing back";
    // Bounded at 200 frames, 4 s, so a knob that never settles fails the checks below instead of
    // hanging. Along the way the output may only rise towards 0.
    for (int i = 0; i < 200 && stick->joyStickPosX != 0; ++i) {
        frames();
        EXPECT_GE(stick->joyStickPosX, last);
        last = stick->joyStickPosX;
    }
    // Compared exactly: the spring has to finish on 0, since a small remainder would keep a flyer
    // drifting.
    EXPECT_EQ(stick->joyStickPosX, 0);
    EXPECT_EQ(stick->joyStickPosY, 0);
}

TEST_F(StickTest, AFlyControllerMovesAlongItsOwnAxesByTheOutputs) {
    sb::GameObject* flyer = world.createObject("Flyer");
    flyer->transform().setEulerAngles({0, 90, 0});  // its right is world -z
    auto* fly = flyer->addComponent<FlyController>();
    fly->joyStick = stick;
    fly->speedMovement = 5;
    // An enabled stick would write its own outputs over the values set next.
    stick->setEnabled(false);  // hold the outputs still
    stick->joyStickPosX = 0.5f;
    stick->joyStickPosY = -1;
    frames(10);  // 0.2 s
    // Full deflection for 0.2 s at speed 5 is 1 unit, so 0.5 sideways gives 0.5 along world -z and
    // -1 gives one unit down.
    EXPECT_NEAR(flyer->transform().position().z, -0.5f, 1e-4);
    EXPECT_NEAR(flyer->transform().position().x, 0, 1e-4);
    EXPECT_NEAR(flyer->transform().position().y, -1, 1e-4);
}

}  // namespace
}  // namespace game
