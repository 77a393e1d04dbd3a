// Gadgets from pickup to end: what each of the 26 does to the world speed, the
// character (flags, jump, scale), snacks and obstacles while it acts and after its
// end; how long a gadget acts; MedPack's heal and its end of another gadget; a
// gadget taken while another acts; the three-gadget offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/world/ToolNames.h"
#include "tests/game/world/GadgetFixture.h"

namespace game::test {
namespace {

using T = ListToolsEnum;

// What touching an obstacle does.
enum class Touch { Hit, Ignored, Broken, Pushed };

// While acting, relative to no gadget at all. Gadgets with no timer are marked.
struct Row {
    T tool;
    float speed = 1;          // factor on the world speed
    float jump = 1;           // factor on the jump impulse
    float scale = 1;          // the character's scale a second after the start
    Touch touch = Touch::Hit;
    bool magnet = false;      // the character's magnet object is on
    bool doubles = false;     // shown snacks count double
    bool touchMagnet = false;  // a held pointer pulls snacks
    bool rocket = false;       // a tap fires a wind projectile
    bool bonus = false;        // 10 to 20 snack points at once
    bool nearToSnack = false;  // obstacles within 60 units turn into snacks
    bool blowsNear = false;    // obstacles within 15 units with a body are blown away
    bool heals = false;        // MedPack: no timer
    bool offers = false;       // TitanBot: no timer
};

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return std::to_string(static_cast<int>(info.param.tool)) + "_" + std::to_string(info.index);
}

class EveryGadget : public GadgetTest, public ::testing::WithParamInterface<Row> {
protected:
    // Touches a fresh obstacle far ahead (out of every gadget's reach) and says what happened.
    Touch touchRock() {
        Rock r = rock({0, 0, 200});
        const float hp = move->detailHp.currentHp;
        move->onTriggerEnter(*r.trigger);
        if (r.script->getForceFromPlayer) return Touch::Pushed;
        if (move->detailHp.currentHp < hp) return Touch::Hit;  // a hit breaks it too, more gently
        return r.whole() ? Touch::Ignored : Touch::Broken;
    }
    void expectCharacter(const Row& r, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FLOAT_EQ(move->jumpForce, kJump * r.jump);
        EXPECT_NEAR(move->transform().localScale().x, r.scale, 1e-3);
        EXPECT_EQ(move->magnetObject->activeSelf(), r.magnet);
        EXPECT_EQ(animatorFlag(*move, "BlastTubeMode"), r.rocket);
        EXPECT_EQ(animatorFlag(*move, "PushAttackMode"), r.touch == Touch::Pushed);
        EXPECT_EQ(manager->touchMagnet, r.touchMagnet);
        EXPECT_EQ(manager->touchRocketDestroy, r.rocket);
        EXPECT_EQ(touchRock(), r.touch);
    }
};

TEST_P(EveryGadget, ActsFromItsStartToItsEnd) {
    const Row& r = GetParam();
    CoinScript* shownSnack = snack({3, 0.5f, 5});
    CoinScript* takenSnack = snack({-3, 0.5f, 5});
    Rock nearRock = rock({0, 0.5f, 10}, true);
    Rock farRock = rock({0, 0.5f, 70}, true);
    move->UpdateHealthPoint(CharacterHP{50, 100});

    pick(r.tool);
    EXPECT_TRUE(log.contains("selected usedTools: " + toolName(r.tool)));
    EXPECT_EQ(description->text, "Line " + std::to_string(static_cast<int>(r.tool)));
    EXPECT_TRUE(notice->getComponent<sb::Animator>()->isInState(ToolsAndPoweup::kNoticeState));

    if (r.offers) {
        EXPECT_TRUE(bus.tools.empty());
        EXPECT_EQ(states.states.back(), MainGameState::Pause);
        EXPECT_FLOAT_EQ(manager->movingSpeed, 0);
        ASSERT_EQ(bus.offers.size(), 1u);
        EXPECT_EQ(bus.offers[0].size(), 3u);
        return;
    }
    if (r.heals) {
        EXPECT_FLOAT_EQ(move->detailHp.currentHp, 70);
        EXPECT_TRUE(bus.tools.empty());
        frames(1);
        EXPECT_EQ(bus.tools, std::vector<T>{T::None});
        EXPECT_EQ(manager->usedGadget, 1);
        EXPECT_FALSE(tools->onUseTools);
        return;
    }

    // Started on the frame after the pick, with the timer card shown.
    ASSERT_EQ(bus.tools, std::vector<T>{r.tool});
    EXPECT_TRUE(log.contains("POST"));
    EXPECT_TRUE(tools->onUseTools);
    EXPECT_TRUE(timerCard->activeSelf());
    EXPECT_FLOAT_EQ(manager->movingSpeed, kStartSpeed * r.speed);

    // Snack points: the bonus at once; a shown snack collected now counts 1 or 2.
    const int coinsBefore = manager->p_coins;
    if (r.bonus) {
        ASSERT_EQ(bus.coins.size(), 1u);
        EXPECT_GE(bus.coins[0].point, 10);
        EXPECT_LE(bus.coins[0].point, 20);
        EXPECT_FALSE(bus.coins[0].isGolden);
    } else {
        EXPECT_TRUE(bus.coins.empty());
    }
    EXPECT_EQ(shownSnack->twinDrop, r.doubles);
    takenSnack->onTriggerEnter(*move->getComponent<sb::CapsuleCollider>());
    ASSERT_FALSE(bus.coins.empty());
    EXPECT_EQ(bus.coins.back().point, r.doubles ? 2 : 1);

    // Obstacles: near ones turned into snacks or blown away, far ones untouched.
    EXPECT_EQ(bus.toSnack, r.nearToSnack ? 1 : 0);
    if (r.nearToSnack) {
        EXPECT_TRUE(content->waitFor([&] { return !nearRock.root; })) << "the near obstacle stayed";
        EXPECT_TRUE(farRock.root) << "an obstacle 70 units away turned into a snack";
    }
    if (r.blowsNear) {
        EXPECT_GT(nearRock.root->getComponent<sb::Rigidbody>()->velocity().z, 0.1f);
    } else if (nearRock.root) {
        EXPECT_EQ(nearRock.root->getComponent<sb::Rigidbody>()->velocity(), glm::vec3(0));
    }
    if (farRock.root) { EXPECT_EQ(farRock.root->getComponent<sb::Rigidbody>()->velocity(), glm::vec3(0)); }

    EXPECT_EQ(manager->p_coins, coinsBefore + (r.doubles ? 2 : 1));
    seconds(1.2);  // the scale tween ends after 1 s
    expectCharacter(r, "while acting");

    // The end: everything back, a speed gadget's world 1.25 x faster than before it.
    const double acted = runUntilNone();
    EXPECT_NEAR(acted + 1.2, ToolsAndPoweup::kDuration, 2 * kFrame);
    EXPECT_EQ(bus.tools, (std::vector<T>{r.tool, T::None}));
    EXPECT_FALSE(tools->onUseTools);
    EXPECT_FALSE(timerCard->activeSelf());
    EXPECT_FLOAT_EQ(manager->movingSpeed, r.speed != 1 ? kStartSpeed * 1.25f : kStartSpeed);
    EXPECT_FALSE(shownSnack->twinDrop);
    EXPECT_EQ(manager->usedGadget, 2);
    seconds(1.2);
    expectCharacter(Row{T::None}, "after the end");
}

INSTANTIATE_TEST_SUITE_P(
    Gadgets, EveryGadget,
    ::testing::Values(Row{.tool = T::WarpGate, .touch = Touch::Ignored},
                      Row{.tool = T::GrowBeam, .scale = 1.5f, .touch = Touch::Broken},
                      Row{.tool = T::ClockBeam, .speed = 0.75f},
                      Row{.tool = T::ShadowKit, .speed = 1.25f, .jump = 1.5f},
                      Row{.tool = T::SteamSuit, .speed = 1.25f, .touch = Touch::Broken},
                      Row{.tool = T::BandBox, .speed = 1.25f},
                      Row{.tool = T::EndlessRope, .touchMagnet = true},
                      Row{.tool = T::HeliCap, .magnet = true},
                      Row{.tool = T::GrabSack, .bonus = true},
                      Row{.tool = T::PillowMitt, .touch = Touch::Pushed},
                      Row{.tool = T::TinyBeam, .scale = 0.5f, .touch = Touch::Broken},
                      Row{.tool = T::UndoWheel},
                      Row{.tool = T::TwinDrop, .doubles = true},
                      Row{.tool = T::CopyPane, .doubles = true},
                      Row{.tool = T::SparkBlade, .touch = Touch::Broken},
                      Row{.tool = T::MightMitt},
                      Row{.tool = T::BreezeBox, .blowsNear = true},
                      Row{.tool = T::BlastTube, .rocket = true},
                      Row{.tool = T::PathSprite},
                      Row{.tool = T::CallLedger, .nearToSnack = true},
                      Row{.tool = T::DigClaws, .touch = Touch::Broken},
                      Row{.tool = T::PauseTap},
                      Row{.tool = T::TitanBot, .offers = true},
                      Row{.tool = T::LongReach, .touchMagnet = true},
                      Row{.tool = T::FlipCape},
                      Row{.tool = T::MedPack, .heals = true}),
    rowName);

// --- timing ---

TEST_F(GadgetTest, ASpecialEditionActsFourteenSecondsAndTheBarRunsFromFullToEmpty) {
    struct Case {
        bool special;
        double seconds;
    };
    for (const Case c : {Case{false, 7}, Case{true, 14}}) {
        SCOPED_TRACE(c.special ? "special" : "ordinary");
        setSpecial(T::UndoWheel, c.special);
        pick(T::UndoWheel);
        EXPECT_NEAR(bar->getValue(), 1, 0.01);
        seconds(c.seconds / 2);
        EXPECT_NEAR(bar->getValue(), 0.5, 0.01);
        EXPECT_TRUE(timerCard->activeSelf());
        const double rest = runUntilNone();
        EXPECT_NEAR(rest + c.seconds / 2, c.seconds, 2 * kFrame);
        EXPECT_FLOAT_EQ(bar->getValue(), 0);
        EXPECT_FALSE(timerCard->activeSelf());
    }
}

TEST_F(GadgetTest, MedPackHealsAndEndsTheActingGadgetOneFrameLater) {
    struct Case {
        bool special;
        float hp, healed;
    };
    for (const Case c : {Case{false, 50, 70}, Case{true, 30, 80}, Case{false, 95, 100}}) {
        SCOPED_TRACE(c.hp);
        setSpecial(T::MedPack, c.special);
        pick(T::WarpGate);
        seconds(2);
        move->UpdateHealthPoint(CharacterHP{c.hp, 100});
        bus.tools.clear();

        pick(T::MedPack);
        EXPECT_EQ(bus.heals.back(), c.special);
        EXPECT_FLOAT_EQ(move->detailHp.currentHp, c.healed);
        EXPECT_TRUE(move->invincible) << "WarpGate ended with the heal, not a frame later";
        frames(1);
        EXPECT_EQ(bus.tools, std::vector<T>{T::None});
        EXPECT_FALSE(move->invincible);
        EXPECT_FALSE(tools->onUseTools);
        frames(400);  // WarpGate's own timer is gone with it
        EXPECT_EQ(bus.tools, std::vector<T>{T::None});
    }
}

TEST_F(GadgetTest, AGadgetTakenWhileAnotherActsKeepsBothUntilItsOwnEnd) {
    pick(T::GrowBeam);
    seconds(4);
    pick(T::WarpGate);
    EXPECT_EQ(bus.tools, (std::vector<T>{T::GrowBeam, T::WarpGate}));

    // GrowBeam's own 7 s pass: the character stays big, destroying and invincible.
    seconds(5);
    EXPECT_TRUE(move->invincible);
    EXPECT_TRUE(move->invincibleDestroy);
    EXPECT_NEAR(move->transform().localScale().x, 1.5f, 1e-3);

    const double rest = runUntilNone();
    EXPECT_NEAR(rest + 5, ToolsAndPoweup::kDuration, 2 * kFrame);
    EXPECT_EQ(bus.tools, (std::vector<T>{T::GrowBeam, T::WarpGate, T::None}));
    EXPECT_FALSE(move->invincible);
    EXPECT_FALSE(move->invincibleDestroy);
    seconds(1.2);
    EXPECT_NEAR(move->transform().localScale().x, 1, 1e-3);
}

TEST_F(GadgetTest, TheCharacterGlowsWhileAGadgetActsWithOneGlowMadeOnce) {
    pick(T::WarpGate);
    ASSERT_TRUE(content->waitFor([&] { return static_cast<bool>(move->gadgetGlow); }));
    sb::GameObject* glow = move->gadgetGlow.get();
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_EQ(glow->parent(), &move->gameObject());
    ASSERT_GT(runUntilNone(), 0);
    EXPECT_FALSE(glow->activeSelf());

    pick(T::TwinDrop);
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_EQ(move->gadgetGlow.get(), glow);
    frames(30);
    int glows = 0;
    for (size_t i = 0; i < move->gameObject().childCount(); ++i)
        glows += move->gameObject().child(i)->name().find(PlayerMove::kGadgetGlow) != std::string::npos;
    EXPECT_EQ(glows, 1) << "a later gadget shows the same glow again";
}

// --- the three-gadget offer ---

TEST_F(GadgetTest, TheOfferHoldsThreeDifferentGadgetsNeitherTitanBotNorTheLoadouts) {
    PlayerSelectionDetail loadout;
    loadout.selection_tools = {1, 23, 26};
    tools->UpdateToolsData(loadout);
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        world.random().seed(seed);
        tools->RandomThreeTools();
        ASSERT_EQ(bus.offers.size(), seed);
        const std::vector<int>& offer = bus.offers.back();
        ASSERT_EQ(offer.size(), 3u);
        EXPECT_EQ(std::set<int>(offer.begin(), offer.end()).size(), 3u) << "seed " << seed;
        for (int index : offer) {
            EXPECT_GE(index, 0);
            EXPECT_LT(index, kGadgetCount);
            EXPECT_NE(index + 1, static_cast<int>(T::TitanBot)) << "seed " << seed;
            EXPECT_NE(index + 1, 1) << "seed " << seed;
            EXPECT_NE(index + 1, 26) << "seed " << seed;
            seen.insert(index);
        }
    }
    // Every other gadget turns up: the draw is over all 26, not a shorter list.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kGadgetCount - 3));
    EXPECT_EQ(tools->tools3, (std::vector<int>{1, 23, 26})) << "the loadout is not changed";
}

TEST_F(GadgetTest, TheOfferPausesTheRunAndAChoiceResumesItAndStartsTheGadget) {
    pick(T::TitanBot);
    ASSERT_EQ(bus.offers.size(), 1u);
    EXPECT_EQ(states.states.back(), MainGameState::Pause);
    EXPECT_FLOAT_EQ(manager->movingSpeed, 0);
    frames(10);
    EXPECT_TRUE(bus.tools.empty()) << "TitanBot posts no gadget of its own";
    EXPECT_EQ(manager->usedGadget, 0);

    // The first button, as its press posts it.
    const T chosen = static_cast<T>(bus.offers[0][0] + 1);
    pick(chosen);
    EXPECT_EQ(states.states.back(), MainGameState::GameStart);
    EXPECT_EQ(bus.tools, std::vector<T>{chosen});
    EXPECT_TRUE(tools->onUseTools);
}

}  // namespace
}  // namespace game::test
