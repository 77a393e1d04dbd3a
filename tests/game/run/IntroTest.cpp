// The intro: a returning player's run starts 6.5 s after the scene wakes; a first
// run waits behind the tutorial panel and starts 6.5 s after it is closed. The
// delay does not depend on the timeline's length.
#include <gtest/gtest.h>

#include "engine/core/StoredSettings.h"
#include "game/data/SettingsKeys.h"
#include "tests/game/run/RunFixture.h"

namespace runtest {
namespace {

using game::MainGameState;

class Intro : public RunFixture {
protected:
    // From the moment the intro starts: still in the intro just before 6.5 s,
    // running just after, with the intro camera off and the bending shader on.
    void expectRunStartsAfterSixAndAHalfSeconds() {
        seconds(6.46);
        EXPECT_EQ(gm->currentState, MainGameState::Intro);
        EXPECT_TRUE(gm->onPause);
        EXPECT_TRUE(introCamera->activeSelf());
        frames(4);
        EXPECT_EQ(gm->currentState, MainGameState::GameStart);
        EXPECT_FALSE(gm->onPause);
        EXPECT_FALSE(introCamera->activeSelf());
        EXPECT_EQ(trackMaterial->shader(), curveShader);
    }
};

TEST_F(Intro, AReturningPlayerSkipsTheTutorialAndRunsSixAndAHalfSecondsAfterWaking) {
    for (double timelineLength : {8.0, 3.0}) {
        SCOPED_TRACE(timelineLength);
        world->settings().setInt(game::SettingsKeys::TutorialOpen, 1);
        storeLoadout(0, 0);
        loadRun();
        intro->setDuration(timelineLength);
        EXPECT_FALSE(tutorialPanel->activeSelf());
        EXPECT_TRUE(intro->isPlaying());
        expectRunStartsAfterSixAndAHalfSeconds();
    }
}

TEST_F(Intro, AFirstRunWaitsForTheTutorialToCloseAndRunsSixAndAHalfSecondsLater) {
    storeLoadout(0, 0);
    loadRun();
    EXPECT_TRUE(tutorialPanel->activeSelf());
    EXPECT_FALSE(intro->isPlaying());
    EXPECT_TRUE(runUntil([&] { return pieces().size() == 5u; }));  // the track is laid meanwhile
    seconds(20);
    EXPECT_EQ(gm->currentState, MainGameState::Intro);
    EXPECT_EQ(gm->distancePlayer, 0.0f);

    ui->TutorialClose();
    EXPECT_FALSE(tutorialPanel->activeSelf());
    EXPECT_TRUE(intro->isPlaying());
    EXPECT_EQ(world->settings().getInt(game::SettingsKeys::TutorialOpen), 1);
    expectRunStartsAfterSixAndAHalfSeconds();
}

}  // namespace
}  // namespace runtest
