// Tweens: exact end values, callbacks, cancellation, owner lifetime.
#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace {

// Drives tweens through whole world frames, so they advance as part of World::frame and not by
// direct calls.
class Tweens : public ::testing::Test {
protected:
    void frames(int n, double dt = 0.03) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    sb::World world;
};

TEST_F(Tweens, LastUpdateGivesExactEndValueThenCompletesOnce) {
    struct Case {
        sb::Ease ease;
        float expectedEnd;
    };
    for (Case c : {Case{sb::Ease::Linear, 7.3f}, Case{sb::Ease::OutExpo, 7.3f}, Case{sb::Ease::OutCubic, 7.3f},
                   Case{sb::Ease::Punch, 1.1f}}) {
        std::vector<float> values;
        int completed = 0;
        // No owner, so no object's lifetime can end this tween. The end is compared exactly: start
        // + (end - start) in floats may miss 7.3f by a rounding step, and Punch returns to its
        // start value 1.1f.
        world.tweens().value(nullptr, 1.1f, 7.3f, 0.1).setEase(c.ease).onUpdate([&](float v) { values.push_back(v); }).onComplete([&] {
            ++completed;
        });
        // Updates come at 0.03, 0.06, 0.09 and 0.12. The two frames left over must bring neither
        // another update nor a second completion.
        frames(6);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), c.expectedEnd) << "ease " << int(c.ease);
        EXPECT_EQ(values.size(), 4u) << "0.03 steps reach 0.1 on the fourth";
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(Tweens, EasingsStartAtZeroAndEndAtOne) {
    for (auto e : {sb::Ease::Linear, sb::Ease::InQuad, sb::Ease::OutQuad, sb::Ease::InOutQuad, sb::Ease::InCubic,
                   sb::Ease::OutCubic, sb::Ease::InOutCubic, sb::Ease::InExpo, sb::Ease::OutExpo, sb::Ease::InOutExpo,
                   sb::Ease::OutBack}) {
        // The tolerance leaves room for exponential curves that stop 2^-10, about 0.00098, short
        // of their ends. Punch is checked apart because it ends at 0.
        EXPECT_NEAR(sb::easeValue(e, 0), 0, 1e-3) << int(e);
        EXPECT_NEAR(sb::easeValue(e, 1), 1, 1e-3) << int(e);
    }
    EXPECT_NEAR(sb::easeValue(sb::Ease::Punch, 0), 0, 1e-6);
    EXPECT_NEAR(sb::easeValue(sb::Ease::Punch, 1), 0, 1e-6);
    EXPECT_GT(sb::easeValue(sb::Ease::OutExpo, 0.5f), 0.9f) << "exponential out is nearly done at half time";
}

TEST_F(Tweens, TransformTweensMoveAndScaleFromCurrentPose) {
    sb::GameObject* o = world.createObject("o");
    o->transform().setLocalPosition({1, 0, 0});
    world.tweens().moveLocal(*o, {3, 0, 0}, 0.06);
    world.tweens().scale(*o, {2, 2, 2}, 0.06).setDelay(0.03);
    // Half of the move's 0.06 is over, so x is halfway from 1 to 3, while the scale tween has only
    // used up its delay of 0.03.
    frames(1);
    EXPECT_NEAR(o->transform().localPosition().x, 2, 1e-5);
    EXPECT_EQ(o->transform().localScale(), glm::vec3(1));
    // Brings the time to 0.12, past the 0.09 at which the delayed scale tween ends.
    frames(3);
    EXPECT_EQ(o->transform().localPosition(), glm::vec3(3, 0, 0));
    EXPECT_EQ(o->transform().localScale(), glm::vec3(2));
}

TEST_F(Tweens, CancelByOwnerCancelAllAndOwnerDestruction) {
    sb::GameObject* a = world.createObject("a");
    sb::GameObject* b = world.createObject("b");
    int updates = 0, completions = 0;
    auto count = [&](float) { ++updates; };
    world.tweens().value(a, 0, 1, 1).onUpdate(count).onComplete([&] { ++completions; });
    world.tweens().value(b, 0, 1, 1).onUpdate(count);
    world.tweens().value(nullptr, 0, 1, 1).onUpdate(count);
    frames(1);
    EXPECT_EQ(updates, 3);
    world.tweens().cancel(a);
    EXPECT_FALSE(world.tweens().isTweening(a));
    EXPECT_TRUE(world.tweens().isTweening(b));
    world.destroy(b);
    // First frame: b and the free tween, two updates, 3 + 2 = 5. Second frame: the free tween
    // alone, 6.
    frames(2);  // b gone at the end of the first; then only the free tween
    EXPECT_EQ(updates, 3 + 2 + 1);
    world.tweens().cancelAll();
    // 1.2 seconds, longer than the tweens' one second, so a tween that had survived would have
    // updated and completed by now.
    frames(40);
    EXPECT_EQ(updates, 6);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(world.tweens().count(), 0u);
}

TEST_F(Tweens, TimeScaleHoldsScaledTweensButNotUnscaledOnes) {
    // -1 lies outside both tweens' range, so a scaled value of 0 below shows that the held tween
    // was updated, with its start value.
    float scaled = -1, unscaled = -1;
    world.tweens().value(nullptr, 0, 1, 0.06).onUpdate([&](float v) { scaled = v; });
    world.tweens().value(nullptr, 0, 1, 0.06).setIgnoreTimeScale().onUpdate([&](float v) { unscaled = v; });
    world.time().timeScale = 0;
    // Two frames of 0.03 make up the full 0.06, so the unscaled tween reaches its end exactly.
    frames(2);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
}

}  // namespace
