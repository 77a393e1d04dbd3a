// Fly mode: the fly button's rest, the take-off and landing sequences with their
// timings, the fly timer, and the requests that must do nothing.
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "tests/game/run/RunFixture.h"

namespace runtest {
namespace {

using game::MainGameState;

class FlyMode : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        auto& heliCap = (*hub->playerData.UserTools)[7];
        heliCap.Unlocked = true;
        heliCap.TypeTool = 0;  // 30 s of flight
        storeLoadout(2, 0);
        startRun();
        ASSERT_TRUE(gm->character);
        // Held still, so heights read exactly what the sequences set.
        gm->character->getComponent<sb::Rigidbody>()->setIsKinematic(true);
        beginRunning();
        frames(1);
        game::ReNotificationCenter::instance().AddObserver(
            game::Handler::of(this, &FlyMode::heard), game::ReMessageCenter::MG_CHANGEGAMESTATE);
    }
    void TearDown() override {
        game::ReNotificationCenter::instance().RemoveObserver(
            game::Handler::of(this, &FlyMode::heard), game::ReMessageCenter::MG_CHANGEGAMESTATE);
        RunFixture::TearDown();
    }
    void heard(const void*, const MainGameState& s) { posted.push_back(s); }
    float characterY() const { return gm->character->transform().localPosition().y; }

    std::vector<MainGameState> posted;  // every state announced on the bus, in order
};

TEST_F(FlyMode, TheButtonRestsTwentySecondsOfUnpausedRunningCountingWholeSeconds) {
    // One running frame so far: 19.98 s left.
    EXPECT_FALSE(flyButton->isEnabled);
    EXPECT_TRUE(cooldownOverlay->gameObject().activeSelf());
    EXPECT_EQ(cooldownLabel->text, "20");
    seconds(1.0);
    EXPECT_EQ(cooldownLabel->text, "19");

    // Paused time does not count.
    gm->pausedGame();
    seconds(30);
    EXPECT_FALSE(flyButton->isEnabled);
    gm->pausedGame();

    seconds(18.9);  // 0.08 s left
    EXPECT_FALSE(flyButton->isEnabled);
    seconds(0.2);
    EXPECT_TRUE(flyButton->isEnabled);
    EXPECT_FALSE(cooldownOverlay->gameObject().activeSelf());
    EXPECT_EQ(gm->cooldown, 0);
}

TEST_F(FlyMode, AFlightTakesOffFliesItsTimeAndLandsWithARestedButton) {
    const float groundY = characterY();
    gm->TriggerFlyMode();
    EXPECT_EQ(gm->currentState, MainGameState::StartToFly);
    EXPECT_TRUE(gm->onFlyMode);
    EXPECT_TRUE(takeOffTimeline->isPlaying());
    EXPECT_EQ(gm->movingSpeed, 0);
    EXPECT_FALSE(gm->character->getComponent<sb::Rigidbody>()->useGravity());

    seconds(4.4);
    EXPECT_FALSE(fade->isPlaying("FadeIn"));
    seconds(0.2);  // 4.5 s: the fade covers the lift
    EXPECT_TRUE(fade->isPlaying("FadeIn"));
    EXPECT_EQ(characterY(), groundY);
    seconds(1.5);  // 6 s: lifted behind the fade
    EXPECT_FLOAT_EQ(characterY(), groundY + 26);
    EXPECT_EQ(gm->cam->follow(), &gm->character->transform());
    EXPECT_EQ(gm->currentState, MainGameState::StartToFly);
    EXPECT_FALSE(flySlider->gameObject().activeSelf());

    seconds(1.5);  // 7.5 s: flying
    EXPECT_EQ(gm->currentState, MainGameState::FlyMode);
    EXPECT_TRUE(fade->isPlaying("Fadeout"));
    EXPECT_TRUE(flySlider->gameObject().activeSelf());
    EXPECT_TRUE(flyRig->activeSelf());
    EXPECT_TRUE(stick->activeSelf());
    EXPECT_GT(gm->movingSpeed, 0);  // the saved speed is back

    // The timer runs down the bar over the 30 s of flight, then the landing starts.
    seconds(15);
    EXPECT_NEAR(flySlider->value, 0.5f, 0.01f);
    seconds(15.1);
    EXPECT_EQ(gm->currentState, MainGameState::StartToDown);
    EXPECT_FALSE(gm->onFlyMode);
    // The world stops; the frame that ended the flight still accelerated it a hair.
    EXPECT_LT(gm->movingSpeed, 0.01f);

    seconds(1.5);  // landed
    EXPECT_EQ(gm->currentState, MainGameState::GameStart);
    EXPECT_FLOAT_EQ(characterY(), groundY);
    EXPECT_TRUE(gm->character->getComponent<sb::Rigidbody>()->useGravity());
    EXPECT_EQ(gm->cam->follow(), nullptr);
    EXPECT_EQ(mainRig->transform().localPosition(), glm::vec3(0, 6, -9));
    EXPECT_EQ(gm->timerFly, 30);
    EXPECT_FALSE(flyRig->activeSelf());
    EXPECT_FALSE(stick->activeSelf());
    EXPECT_FALSE(flySlider->gameObject().activeSelf());
    EXPECT_GT(gm->cooldown, 19.7f);  // a rest of 20 s, counting since the landing
    EXPECT_FALSE(flyButton->isEnabled);

    EXPECT_EQ(posted, (std::vector<MainGameState>{MainGameState::StartToFly, MainGameState::FlyMode,
                                                  MainGameState::StartToDown, MainGameState::GameStart}));
}

TEST_F(FlyMode, PausingStopsTheFlyTimer) {
    gm->TriggerFlyMode();
    seconds(8);
    ASSERT_EQ(gm->currentState, MainGameState::FlyMode);
    const float left = gm->timerFly;
    gm->pausedGame();
    seconds(40);
    EXPECT_EQ(gm->timerFly, left);
    gm->pausedGame();
    EXPECT_EQ(gm->currentState, MainGameState::FlyMode);
}

TEST_F(FlyMode, ASecondEndOfFlightWhileLandingDoesNothing) {
    gm->TriggerFlyMode();
    seconds(8);
    gm->StartToDownFromFly();
    gm->StartToDownFromFly();
    EXPECT_FALSE(gm->onFlyMode);  // flipped once, not back
    seconds(1.6);
    EXPECT_EQ(gm->currentState, MainGameState::GameStart);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), MainGameState::StartToDown), 1);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), MainGameState::GameStart), 1);
}

TEST_F(FlyMode, ATakeOffWhileStillFlyingRequestsALandingThenFliesAsUsual) {
    gm->onFlyMode = true;
    gm->TriggerFlyMode();
    EXPECT_FALSE(gm->onFlyMode);
    EXPECT_EQ(gm->currentState, MainGameState::StartToDown);
    seconds(7.6);
    EXPECT_EQ(posted, (std::vector<MainGameState>{MainGameState::StartToDown, MainGameState::FlyMode}));
}

TEST_F(FlyMode, TheButtonDoesNothingOutsideRunningPauseAndTheEnd) {
    for (MainGameState s : {MainGameState::Intro, MainGameState::StartToFly, MainGameState::StartToDown,
                            MainGameState::FlyMode}) {
        SCOPED_TRACE(static_cast<int>(s));
        gm->currentState = s;
        gm->TriggerFlyMode();
        EXPECT_FALSE(gm->onFlyMode);
        EXPECT_EQ(gm->currentState, s);
        EXPECT_TRUE(posted.empty());
    }
    gm->currentState = MainGameState::Pause;
    gm->TriggerFlyMode();
    EXPECT_EQ(gm->currentState, MainGameState::StartToFly);
}

}  // namespace
}  // namespace runtest
