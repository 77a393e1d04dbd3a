// The tween restarter: a UI object's tweeners play from their beginning each time it
// is shown, whatever point they had reached; TurnOffTweener hides it 2 s later.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/UiTweener.h"
#include "game/world/ResetTweener.h"

namespace game::test {
namespace {

constexpr double kFrame = 0.02;

struct Popping {
    sb::GameObject* card;
    sb::UiTweenScale* pop;
};

Popping popping(sb::World& w) {
    sb::GameObject* card = w.createObject("Card");
    card->setActive(false);
    auto* pop = card->addComponent<sb::UiTweenScale>();
    pop->from = glm::vec3(0.5f);
    pop->to = glm::vec3(1);
    pop->duration = 1;
    card->addComponent<ResetTweener>();
    return {card, pop};
}

TEST(ResetTweener, EveryShowingPlaysTheTweenersFromTheirBeginning) {
    sb::World w;
    Popping p = popping(w);
    p.card->setActive(true);
    for (int i = 0; i < 25; ++i) w.frame(kFrame);
    EXPECT_NEAR(p.pop->progress(), 0.5f, 0.03f);

    // Shown again half way: back to the start, playing forward to the end.
    p.card->setActive(false);
    p.card->setActive(true);
    EXPECT_FLOAT_EQ(p.pop->progress(), 0);
    EXPECT_FLOAT_EQ(p.card->transform().localScale().x, 0.5f);
    for (int i = 0; i < 60; ++i) w.frame(kFrame);
    EXPECT_FLOAT_EQ(p.card->transform().localScale().x, 1);

    // A finished tweener plays again too.
    p.card->setActive(false);
    p.card->setActive(true);
    w.frame(kFrame);
    EXPECT_LT(p.card->transform().localScale().x, 0.6f);
}

TEST(ResetTweener, TurnOffHidesTheObjectTwoSecondsLater) {
    sb::World w;
    Popping p = popping(w);
    p.card->setActive(true);
    p.card->getComponent<ResetTweener>()->TurnOffTweener();
    for (int i = 0; i < 98; ++i) w.frame(kFrame);
    EXPECT_TRUE(p.card->activeSelf());
    for (int i = 0; i < 4; ++i) w.frame(kFrame);
    EXPECT_FALSE(p.card->activeSelf());
}

}  // namespace
}  // namespace game::test
