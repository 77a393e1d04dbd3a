// The drag-object base of the on-screen stick: follows, clamps, springs back.
#include "UiFixture.h"

#include <cmath>

#include "engine/ui/UiDragObject.h"

using namespace sbtest;

namespace {

// As the game's stick does: keeps the last output it was told of.
class Stick : public sb::UiDragObject {
    SB_COMPONENT(Stick)
public:
    static void describe(sb::TypeBuilder<Stick>& t) { describeDrag(t); }
    glm::vec2 told{0};
    int moves = 0;

protected:
    void onKnobMoved(glm::vec2 output) override {
        told = output;
        ++moves;
    }
};

class DragObject : public UiFixture {
protected:
    DragObject() {
        base = widget("Stick", -400, -200, 300, 300);  // pixels (240, 160) centre
        knob = world.createObject("Knob", &base->gameObject());
        stick = base->gameObject().addComponent<Stick>();
        stick->target = knob;
        stick->clampRadius = 50;
    }
    glm::vec2 stickPx(float x, float y) const { return px(-400 + x, -200 + y); }

    sb::UiWidget* base = nullptr;
    sb::GameObject* knob = nullptr;
    Stick* stick = nullptr;
};

TEST_F(DragObject, KnobFollowsThePointerWithinItsRadius) {
    sb::Input& in = world.input();
    in.pointerDown(0, stickPx(20, -10));  // inside the radius: the knob is under the finger
    frames();
    EXPECT_TRUE(stick->dragging());
    EXPECT_EQ(glm::vec2(knob->transform().localPosition()), glm::vec2(20, -10));
    EXPECT_EQ(stick->output(), glm::vec2(0.4f, -0.2f));

    in.pointerMove(0, stickPx(300, 400));  // far outside: held on the rim, 3:4 direction
    frames();
    EXPECT_NEAR(stick->output().x, 0.6f, 1e-5);
    EXPECT_NEAR(stick->output().y, 0.8f, 1e-5);
    EXPECT_NEAR(glm::length(glm::vec2(knob->transform().localPosition())), 50, 1e-3);

    in.pointerMove(0, stickPx(-900, 0));
    frames();
    EXPECT_FLOAT_EQ(stick->output().x, -1);
    EXPECT_FLOAT_EQ(stick->output().y, 0);
    EXPECT_EQ(stick->told, stick->output());
}

TEST_F(DragObject, OutputReturnsToZeroAfterRelease) {
    sb::Input& in = world.input();
    in.pointerDown(0, stickPx(0, 0));
    frames();
    in.pointerMove(0, stickPx(0, 500));
    frames();
    in.pointerUp(0, stickPx(0, 500));
    frames();
    EXPECT_FALSE(stick->dragging());

    // Springs back: the output falls towards 0 every frame, then is exactly 0.
    float last = stick->output().y;
    EXPECT_FLOAT_EQ(last, 1.0f);  // the release is routed after the frame's updates
    int framesToRest = 0;
    while (stick->output() != glm::vec2(0) && framesToRest < 600) {
        frames();
        ++framesToRest;
        EXPECT_LE(stick->output().y, last);
        last = stick->output().y;
    }
    EXPECT_EQ(stick->output(), glm::vec2(0));
    EXPECT_EQ(knob->transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(stick->told, glm::vec2(0));
    EXPECT_LT(framesToRest, 120);  // strength 12/s: well within two seconds

    // At rest it no longer moves the knob.
    const int moves = stick->moves;
    frames(5);
    EXPECT_EQ(stick->moves, moves);
}

TEST_F(DragObject, SpringBackRunsInPausedGamesOnlyWhenToldTo) {
    world.time().timeScale = 0;
    stick->ignoreTimeScale = false;
    sb::Input& in = world.input();
    in.pointerDown(0, stickPx(0, 40));
    frames();
    in.pointerUp(0, stickPx(0, 40));
    frames(10);
    EXPECT_FLOAT_EQ(stick->output().y, 0.8f);
    stick->ignoreTimeScale = true;
    frames(120);
    EXPECT_EQ(stick->output(), glm::vec2(0));
}

}  // namespace
