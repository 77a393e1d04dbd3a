// The run HUD: score and its rounding, the distance and score labels, snacks, the
// best score, the health bar's animation and the three-gadget choice panel.
#include <gtest/gtest.h>

#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/world/ForTagoOnly.h"
#include "tests/game/run/RunFixture.h"

namespace runtest {
namespace {

using game::NewGameManager;
using game::ReMessageCenter;
namespace bus = game::ReNotificationExtensions;

TEST(Score, SeventeenPerMetreAndTwoPerSnackPointRoundedHalfToEven) {
    struct Case {
        float distance;
        int snacks;
        float score;
    };
    const Case cases[] = {
        {0, 1, 2},        // nothing collected yet: the counter starts at 1
        {0.5f, 1, 10},    // 10.5 goes down to the even 10
        {1.5f, 1, 28},    // 27.5 goes up to the even 28
        {10.5f, 21, 220}, // 220.5
        {0.25f, 0, 4},    // 4.25
        {-1, 1, -15},     // a run slower than 7 can go below zero
        {18.6764698f, 1, 320},  // 319.5 in single precision (319.49998... in double)
    };
    for (const Case& c : cases) EXPECT_EQ(NewGameManager::UpdateTotalScore(c.distance, c.snacks), c.score) << c.distance;
}

class Hud : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        storeLoadout(0, 0);
        startRun();
        ASSERT_TRUE(gm->character);
    }
    std::string text(const sb::Ref<sb::UiLabel>& l) const { return l ? l->text : "<no label>"; }
    void snack(int point, bool golden) {
        bus::PostNotification(nullptr, ReMessageCenter::TRIGGER_COIN, game::SunbunItem{point, golden});
    }
};

TEST_F(Hud, RunningFramesShowTheDistanceWithOneDecimalAndTheWholeScore) {
    beginRunning();
    struct Case {
        float distance;
        const char* distanceText;
        const char* scoreText;
    };
    const Case cases[] = {{0, "0.0 M", "2"}, {12.46f, "12.5 M", "214"}, {0.5f, "0.5 M", "10"}, {1.5f, "1.5 M", "28"}};
    for (const Case& c : cases) {
        gm->movingSpeed = 7;  // the distance stays put
        gm->maxSpeed = 7;
        gm->distancePlayer = c.distance;
        frames(1);
        EXPECT_EQ(text(ui->distancePlayer), c.distanceText);
        EXPECT_EQ(text(ui->totalScore), c.scoreText);
    }
}

TEST_F(Hud, LabelsStayWhileTheWorldIsStopped) {
    ui->distancePlayer->setText("before");
    gm->distancePlayer = 3;
    frames(5);  // still in the intro
    EXPECT_EQ(text(ui->distancePlayer), "before");
}

TEST_F(Hud, SnacksCountPointsGoldenSnacksAndTheHudCounter) {
    snack(1, false);
    snack(10, true);  // a golden snack
    snack(15, false); // a bonus sack: points, not golden
    EXPECT_EQ(gm->p_coins, 27);  // started at 1
    EXPECT_EQ(gm->p_GoldCoins, 1);
    EXPECT_EQ(ui->cointemp, 26);  // started at 0
    EXPECT_EQ(text(ui->coinUi), "x26");
    EXPECT_EQ(text(ui->totalScore), "54");  // 2 x 27 at distance 0
}

TEST_F(Hud, BestScoreOfTheEraOrZero) {
    auto& records = *hub->playerData.AchivementUser;
    records.highestScorePre = 1200;
    records.highestScoreFuture = 3400;
    records.highestScoreNow = 560;
    const std::pair<int, const char*> cases[] = {{0, "1200"}, {1, "3400"}, {2, "560"}, {3, "0"}, {-1, "0"}};
    for (const auto& [area, shown] : cases) {
        gm->displayHighScore(area);
        EXPECT_EQ(text(ui->highScore), shown) << area;
    }
}

TEST_F(Hud, TheFirstHealthUpdateFillsTheBarFromEmptyThenHitsMoveItQuickly) {
    auto post = [](float current, float max) {
        bus::PostNotification(nullptr, ReMessageCenter::UPDATE_HP, game::CharacterHP{current, max});
    };
    post(40, 100);  // whatever the health: a full bar, from empty, in 2 s
    seconds(1);
    EXPECT_NEAR(ui->_healtpoint->getValue(), 0.5f, 0.02f);
    seconds(1.02);
    EXPECT_EQ(ui->_healtpoint->getValue(), 1.0f);
    EXPECT_TRUE(ui->onFirstApperance);

    post(60, 120);  // a hit: to 0.5 in 0.5 s
    seconds(0.25);
    EXPECT_NEAR(ui->_healtpoint->getValue(), 0.75f, 0.03f);
    seconds(0.27);
    EXPECT_EQ(ui->_healtpoint->getValue(), 0.5f);
}

TEST_F(Hud, AHitDuringTheFirstFillEndsAtTheHitsHealth) {
    auto post = [](float current, float max) {
        bus::PostNotification(nullptr, ReMessageCenter::UPDATE_HP, game::CharacterHP{current, max});
    };
    post(100, 100);
    seconds(0.5);
    post(25, 100);
    seconds(3);
    EXPECT_EQ(ui->_healtpoint->getValue(), 0.25f);
}

class Choice : public Hud {
protected:
    void SetUp() override {
        Hud::SetUp();
        auto& records = hub->ListDatabase.databaseTools;
        records.resize(26);
        for (size_t i = 0; i < records.size(); ++i) records[i].Name = "Gadget " + std::to_string(i + 1);
    }
    void offer(std::vector<int> indexes) { bus::PostNotification(nullptr, ReMessageCenter::THREETOOLS_RANDOM, indexes); }
    std::string buttonLabel(int i) const { return choiceButtons[i]->child(0)->getComponent<sb::UiLabel>()->text; }
};

TEST_F(Choice, TheOfferShowsOneButtonPerGadgetWithItsNameAndIndex) {
    offer({2, 7, 22});
    EXPECT_TRUE(choicePanel->activeSelf());
    const int ids[] = {2, 7, 22};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(choiceButtons[i]->activeSelf());
        auto* tag = choiceButtons[i]->getComponent<game::ForTagoOnly>();
        EXPECT_EQ(tag->id, ids[i]);
        EXPECT_EQ(tag->name, "Gadget " + std::to_string(ids[i] + 1));
        EXPECT_EQ(buttonLabel(i), tag->name);
    }
    // The grid lays the three out side by side.
    EXPECT_NE(choiceButtons[0]->transform().localPosition(), choiceButtons[1]->transform().localPosition());
}

TEST_F(Choice, AChoiceClosesThePanelAndAPickupWithThePanelClosedChangesNothing) {
    // A pickup on the track while no offer is open.
    choiceButtons[1]->setActive(true);
    bus::PostNotification(nullptr, ReMessageCenter::EVENT_FROM_CHOICE, game::ListToolsEnum::ClockBeam);
    EXPECT_FALSE(choicePanel->activeSelf());
    EXPECT_TRUE(choiceButtons[1]->activeSelf());

    offer({0, 1, 2});
    bus::PostNotification(nullptr, ReMessageCenter::EVENT_FROM_CHOICE, game::ListToolsEnum::GrowBeam);
    EXPECT_FALSE(choicePanel->activeSelf());
    for (auto* b : choiceButtons) EXPECT_FALSE(b->activeSelf());
}

TEST_F(Choice, SelectToolsHandsTheIndexToTheGadgetControllerAndClosesThePanel) {
    offer({4, 5, 6});
    ui->SelectTools("nine");
    EXPECT_TRUE(choicePanel->activeSelf());  // not an index: refused
    EXPECT_TRUE(log.contains("UIManagerGame: SelectTools needs a gadget index as text, got \"nine\""));

    ui->SelectTools("5");
    EXPECT_FALSE(choicePanel->activeSelf());
    // The controller takes the number as it comes and starts that gadget value.
    EXPECT_EQ(tools->usedTools, game::ListToolsEnum::SteamSuit);
}

}  // namespace
}  // namespace runtest
