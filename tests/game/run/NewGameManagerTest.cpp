// The run manager: the loadout it starts from, the start sequence, every state's
// entry effects, the pause toggle, the per-frame speed and distance, and leaving.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/StoredSettings.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/world/PlatformMoving.h"
#include "tests/game/run/RunFixture.h"

namespace runtest {
namespace {

using game::MainGameState;
using game::NewGameManager;

// The whole sentence is used just to show that a valid loadout logs nothing of the kind, while
// warned() searches for its last part. A rewording of the warning has to be made in both places.
constexpr const char* kDefaultLoadoutWarning =
    "GameStartData holds no loadout: the run starts with character 0 in area 0 and no gadgets";

class RunManager : public RunFixture {
protected:
    // Level and text must match in the same entry, so the same words logged at another level do
    // not count. SetUp clears the log at its end, which keeps entries from the boot out of this
    // search.
    bool warned() const {
        for (const auto& e : log.entries())
            if (e.level == sb::LogLevel::Warning && e.text.find("character 0 in area 0 and no gadgets") != std::string::npos)
                return true;
        return false;
    }
};

// One stored text and the start it must lead to. The two keys are prefab names, so they must match
// those that SetUpTestSuite builds.
struct LoadoutCase {
    const char* name;
    const char* stored;  // under "GameStartData"; null: nothing stored
    const char* characterKey;
    const char* areaKey;
    std::vector<int> gadgets;
    bool warning;
};

// SetUp and TearDown run around each case, so a loadout stored by one case cannot reach the next.
class Loadout : public RunManager, public ::testing::WithParamInterface<LoadoutCase> {};

TEST_P(Loadout, DecidesTheCharacterTheEraAndTheGadgets) {
    const LoadoutCase& c = GetParam();
    // A null skips the call and leaves the key absent, which keeps "nothing stored" apart from
    // text that is stored but cannot be used.
    if (c.stored) world->settings().setString(game::SettingsKeys::GameStartData, c.stored);
    startRun();

    EXPECT_TRUE(log.contains(std::string("CHARACTER = ") + c.characterKey));
    EXPECT_EQ(gm->areaName, c.areaKey);
    EXPECT_TRUE(log.contains(std::string("AREA NAME = ") + c.areaKey));
    // Vector equality covers the order too: {5, 3} would fail against {3, 5}.
    EXPECT_EQ(tools->selection.selection_tools, c.gadgets);
    EXPECT_EQ(warned(), c.warning);
    if (!c.warning) { EXPECT_FALSE(log.contains(kDefaultLoadoutWarning)); }
    ASSERT_TRUE(gm->character);
    EXPECT_EQ(pieces().size(), 5u);
}

// Ids count from 0 in the order of the fixture's lists: character 2 is the third name, Merisa, and
// area 2 the third era, NowEra. Unusable text falls back as a whole to character 0, area 0 and no
// gadgets. The case names become part of the test names, where GoogleTest takes letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    RunStart, Loadout,
    ::testing::Values(
        LoadoutCase{"Stored", R"({"character_Id":2,"selectionArea":2,"selection_tools":[3,5]})", "PLY_Merisa", "NowEra",
                    {3, 5}, false},
        LoadoutCase{"FutureEra", R"({"character_Id":5,"selectionArea":1,"selection_tools":[]})", "PLY_Pirika",
                    "FutureArea", {}, false},
        LoadoutCase{"NothingStored", nullptr, "PLY_Takumo", "PreHistoricalArea", {}, true},
        LoadoutCase{"EmptyText", "", "PLY_Takumo", "PreHistoricalArea", {}, true},
        LoadoutCase{"NotJson", "{character", "PLY_Takumo", "PreHistoricalArea", {}, true},
        LoadoutCase{"WrongType", R"({"character_Id":"two"})", "PLY_Takumo", "PreHistoricalArea", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Waits for the whole start sequence and then looks at what it left behind. The first run stays in
// the intro behind the tutorial panel, so the closing checks see a world that is set up but not
// yet moving.
TEST_F(RunManager, StartSequenceGivesTheCharacterItsHealthAndRunningEffectAndFlattensTheMaterials) {
    storeLoadout(3, 0);
    startRun();

    auto* probe = gm->character->getComponent<CharacterProbe>();
    ASSERT_NE(probe, nullptr);
    // Exactly one hand-over is expected, and the check also guards the index below. SetUp gives
    // character i a health of 100 + 10 x i, so character 3 has 130.
    ASSERT_EQ(probe->health.size(), 1u);
    EXPECT_EQ(probe->health[0].currentHp, 130.0f);  // character 3's HealthPoint
    EXPECT_EQ(probe->health[0].maxHP, 130.0f);
    ASSERT_TRUE(gm->runEffect);
    EXPECT_EQ(probe->runEffect.get(), gm->runEffect.get());
    EXPECT_EQ(gm->runEffect->parent(), gm->character.get());
    ASSERT_TRUE(gm->cameraFlymode);
    EXPECT_EQ(gm->cameraFlymode->follow(), &gm->character->transform());

    // Every material of the folder, flat, and nothing from elsewhere.
    ASSERT_EQ(gm->changeForPlay.size(), 2u);
    for (auto& m : gm->changeForPlay) {
        EXPECT_EQ(m->getFloat("_Curve_Z"), 0.0f);
        EXPECT_EQ(m->getFloat("_Curve_X"), 0.0f);
    }
    // SetUp gave this material 0.5, so a 0 read through the fixture's own pointer shows that the
    // run changed the shared material and not a copy of it.
    EXPECT_EQ(trackMaterial->getFloat("_Curve_Z"), 0.0f);
    // Still in the intro: the world does not move and no shader was switched yet.
    EXPECT_EQ(gm->currentState, MainGameState::Intro);
    EXPECT_TRUE(gm->onPause);
    EXPECT_NE(trackMaterial->shader(), curveShader);
    EXPECT_EQ(gm->distancePlayer, 0.0f);
}

// The switch to the bending shader belongs to the first GameStart, which here finds an empty
// material list. The start sequence has to make up for it once the materials are in; without that
// the whole run would stay flat.
TEST_F(RunManager, ARunThatBeganBeforeTheMaterialsWereReadyStillBends) {
    storeLoadout(0, 0);
    loadRun();
    beginRunning();  // before the start sequence has reached the materials
    // Guards the premise: with the materials already listed, the ordinary switch at GameStart
    // would make the test pass.
    ASSERT_TRUE(gm->changeForPlay.empty());
    // The finished track serves as the sign that the start sequence is past the materials.
    ASSERT_TRUE(runUntil([&] { return pieces().size() == 5u; }));
    EXPECT_EQ(trackMaterial->shader(), curveShader);
    EXPECT_EQ(propMaterial->shader(), curveShader);
}

// The fixture has characters 0 to 5, so 9 yields a key with no name after "PLY_". Materials and
// track must both be absent, since the sequence stops before it gets to them.
TEST_F(RunManager, AMissingCharacterEndsTheStartSequenceAtThatStep) {
    storeLoadout(9, 0);
    // The pieces never come, so the wait is cut to one second of game time. startRun does not
    // report the timeout as a failure.
    startRun(1);
    EXPECT_TRUE(log.contains("CHARACTER = PLY_"));
    EXPECT_FALSE(gm->character);
    EXPECT_TRUE(pieces().empty());
    EXPECT_TRUE(gm->changeForPlay.empty());
}

// Ownership decides whether there is any flight time, and the tool's type then decides how much:
// 30 s for type 0, 25 s for type 1. A type on a locked tool has no effect.
TEST_F(RunManager, WakeUpGivesFlightOnlyToHeliCapOwners) {
    struct Case {
        bool unlocked;
        int type;
        bool buttonShown;
        float flyTime;
    };
    for (const Case c : {Case{false, 0, false, 0}, Case{false, 1, false, 0}, Case{true, 0, true, 30}, Case{true, 1, true, 25}}) {
        SCOPED_TRACE(testing::Message() << "unlocked " << c.unlocked << " type " << c.type);
        // The hub's record has to be changed before loadRun, because the manager takes its flight
        // time from it while waking.
        auto& heliCap = (*hub->playerData.UserTools)[7];
        heliCap.Unlocked = c.unlocked;
        heliCap.TypeTool = c.type;
        loadRun();
        EXPECT_EQ(gm->buttonFly->gameObject().activeSelf(), c.buttonShown);
        EXPECT_EQ(gm->timerFly, c.flyTime);
        EXPECT_EQ(gm->totalTimeFly, c.flyTime);
        EXPECT_FALSE(gm->cameraFlymode->gameObject().activeSelf());
        // Each pass loads the scene again and gets a new manager, so the shared instance must have
        // moved on to the newest one.
        EXPECT_EQ(NewGameManager::instance.get(), gm);
    }
}

TEST_F(RunManager, WithoutAHubTheRunSceneGoesToTheBootAndComesBack) {
    world->persistentScene();  // the hub lives there
    world->destroy(&hub->gameObject());
    // The destroyed hub is checked for after a frame, and the run scene must not load before its
    // shared instance is empty.
    frames(1);
    ASSERT_FALSE(game::_Assetbundle::Instance);
    loadRun();
    // loadRun has already run one frame, in which the manager can find the hub missing. By the end
    // of this second one the change to Boot must be done, with the name of the scene to return to
    // in the settings.
    frames(1);
    EXPECT_TRUE(log.contains("ERROR NO ASSETBUNDLE DATA NEED TO RELOAD SCENE PRELOAD"));
    EXPECT_EQ(world->settings().getString(game::SettingsKeys::PreloadScene), "MainGameScene");
    EXPECT_EQ(world->activeScene().name(), "Boot");
}

// --- states ---------------------------------------------------------------------

class States : public RunManager {
protected:
    // Nothing marks the tutorial as seen, so the run waits in the intro however long loading
    // takes. Each test therefore starts from Intro with the track laid and enters the states it
    // needs itself. A failed assertion here keeps the test body from running.
    void SetUp() override {
        RunManager::SetUp();
        storeLoadout(0, 0);
        startRun();
        ASSERT_TRUE(gm->character);
    }
    // Goes over the bus, so the track pieces hear of the state as well as the manager. The tests
    // read the effects right after the call, without a frame between, and so rely on immediate
    // delivery.
    void enter(MainGameState s) {
        game::ReNotificationExtensions::PostNotification(nullptr, game::ReMessageCenter::MG_CHANGEGAMESTATE, s);
    }
};

// The states fall into three groups. StartToFly, StartToDown, Pause and GameEnd move the speed
// into lastSpeed and leave 0; GameStart and FlyMode let the world run; Intro halts it through
// onPause alone and leaves the speed at 20.
TEST_F(States, EachStateStopsOrMovesTheWorldAndSavesOrRestoresTheSpeed) {
    struct Case {
        MainGameState state;
        bool onPause;
        float speedAfter;  // from a world running at 20 with nothing saved
        float savedAfter;
    };
    const Case cases[] = {
        {MainGameState::Intro, true, 20, 0},      {MainGameState::GameStart, false, 20, 0},
        {MainGameState::StartToFly, true, 0, 20}, {MainGameState::StartToDown, true, 0, 20},
        {MainGameState::FlyMode, false, 20, 0},   {MainGameState::Pause, true, 0, 20},
        {MainGameState::GameEnd, true, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // The case before may have left speed 0 and 20 saved. GameStart would put that 20 back, so
        // both fields are set by hand after it and not before.
        enter(MainGameState::GameStart);
        gm->movingSpeed = 20;
        gm->lastSpeed = 0;
        enter(c.state);
        EXPECT_EQ(gm->currentState, c.state);
        EXPECT_EQ(gm->onPause, c.onPause);
        EXPECT_EQ(gm->movingSpeed, c.speedAfter);
        EXPECT_EQ(gm->lastSpeed, c.savedAfter);
    }
}

// A saved speed wins over the current one: 15 gives way to 25. It is cleared with that, so that a
// later entry does not bring back an old speed; with 0 saved the current speed stays.
TEST_F(States, GameStartAndFlyModePutASavedSpeedBackAndClearIt) {
    for (MainGameState s : {MainGameState::GameStart, MainGameState::FlyMode}) {
        SCOPED_TRACE(static_cast<int>(s));
        gm->movingSpeed = 15;
        gm->lastSpeed = 25;  // a speed gadget's saved speed
        enter(s);
        EXPECT_EQ(gm->movingSpeed, 25.0f);
        EXPECT_EQ(gm->lastSpeed, 0.0f);
    }
}

TEST_F(States, OnlyTheFirstGameStartSwitchesTheMaterialsToTheBendingShader) {
    enter(MainGameState::GameStart);
    EXPECT_EQ(trackMaterial->shader(), curveShader);
    EXPECT_EQ(propMaterial->shader(), curveShader);
    // This flag is down after the first GameStart, and the later entry in this test no longer
    // touches the shaders.
    EXPECT_FALSE(gm->onStartingPoint);

    // A foreign shader serves as a marker: a second switch would overwrite it with curveShader.
    auto other = std::make_shared<sb::Shader>("Standard");
    trackMaterial->setShader(other);
    enter(MainGameState::Pause);
    enter(MainGameState::GameStart);
    EXPECT_EQ(trackMaterial->shader(), other);
}

TEST_F(States, CamerasAndGravityFollowTheFlightStates) {
    // The main rig's position as the scene builder sets it. Fly mode is measured from here: y goes
    // from 6 to 6 + 26 = 32.
    const glm::vec3 rest(0, 6, -9);
    auto* body = gm->character->getComponent<sb::Rigidbody>();
    ASSERT_NE(body, nullptr);
    enter(MainGameState::GameStart);
    EXPECT_EQ(gm->cam->follow(), nullptr);

    enter(MainGameState::StartToFly);
    EXPECT_FALSE(body->useGravity());
    enter(MainGameState::FlyMode);
    EXPECT_EQ(gm->cam->follow(), nullptr);
    EXPECT_EQ(mainRig->transform().localPosition(), rest + glm::vec3(0, 26, 0));
    // The main camera follows the character on the way down and must let go again at GameStart,
    // hence the second check for null.
    enter(MainGameState::StartToDown);
    EXPECT_EQ(gm->cam->follow(), &gm->character->transform());
    enter(MainGameState::GameStart);
    EXPECT_EQ(gm->cam->follow(), nullptr);
}

TEST_F(States, PauseButtonDoesNothingInTheIntro) {
    gm->pausedGame();
    EXPECT_EQ(gm->currentState, MainGameState::Intro);
    EXPECT_FALSE(gm->paused);
    EXPECT_FALSE(pausePanel->activeSelf());
}

// The first press has to remember the state it found, since the second returns to FlyMode as well
// as to GameStart. The speed takes the lastSpeed route: 18 is saved, 0 holds during the pause,
// then 18 comes back and the saved value is cleared.
TEST_F(States, PauseButtonTwiceRestoresTheStateAndSpeedItFound) {
    for (MainGameState from : {MainGameState::GameStart, MainGameState::FlyMode}) {
        SCOPED_TRACE(static_cast<int>(from));
        enter(from);
        gm->movingSpeed = 18;
        // Moves the rig off its place so that a raise on resuming shows. The result (0, 32, -9)
        // also proves that the height is set from the rest position: added to the current one it
        // would be (0, 26, 0).
        mainRig->transform().setLocalPosition({0, 0, 0});

        gm->pausedGame();
        EXPECT_EQ(gm->currentState, MainGameState::Pause);
        EXPECT_TRUE(gm->paused);
        EXPECT_TRUE(pausePanel->activeSelf());
        EXPECT_EQ(gm->movingSpeed, 0.0f);
        const float distance = gm->distancePlayer;
        frames(10);
        EXPECT_EQ(gm->distancePlayer, distance);  // the per-frame work is skipped

        gm->pausedGame();
        EXPECT_EQ(gm->currentState, from);
        EXPECT_FALSE(gm->paused);
        EXPECT_FALSE(pausePanel->activeSelf());
        EXPECT_EQ(gm->movingSpeed, 18.0f);
        EXPECT_EQ(gm->lastSpeed, 0.0f);
        if (from == MainGameState::FlyMode) {  // re-entering fly mode raises the main camera again
            EXPECT_EQ(mainRig->transform().localPosition(), glm::vec3(0, 32, -9));
        }
    }
}

// pausedGame changes the manager without a notification, so a piece still holds GameStart while
// the manager is in Pause. Code that has to know about this pause cannot wait for
// MG_CHANGEGAMESTATE.
TEST_F(States, ThePauseButtonIsNotAnnouncedOnTheBus) {
    enter(MainGameState::GameStart);
    frames(1);
    const auto* mover = pieces().front()->getComponent<game::PlatformMoving>();
    ASSERT_NE(mover, nullptr);
    gm->pausedGame();
    EXPECT_EQ(mover->currentState, MainGameState::GameStart);
}

// Scoring and storing happen within the notification itself: the record is read back before any
// frame has run. The scene change comes later, behind the fade.
TEST_F(States, GameEndHandsTheResultOverAndLoadsTheResults) {
    enter(MainGameState::GameStart);
    gm->distancePlayer = 10.5f;
    gm->p_coins = 21;
    gm->p_GoldCoins = 2;
    gm->usedGadget = 3;
    enter(MainGameState::GameEnd);
    EXPECT_TRUE(log.contains("START CALCULATION!"));
    EXPECT_TRUE(log.contains("sunbun emas 2"));
    EXPECT_TRUE(log.contains("sunbun biasa 21"));

    auto stored = game::fromJson<game::ResultDataGame>(world->settings().getString(game::SettingsKeys::ResultGame));
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(stored->areaid, 0);
    EXPECT_EQ(stored->totalScore, 220);  // 17 x 10.5 + 2 x 21 = 220.5, to even
    EXPECT_EQ(stored->totalDistance, 10.5f);
    EXPECT_EQ(stored->totalSunbun, 21);
    EXPECT_EQ(stored->totalGoldSunbun, 2);
    EXPECT_EQ(stored->usedGadget, 3);
    EXPECT_TRUE(fade->isPlaying("FadeIn"));

    // The two waits bracket the change: at 1.4 s the run scene is still active, by 1.6 s the
    // results are. The fixture's FadeIn clip lasts 1 s and so ends before the scene goes.
    seconds(1.4);
    EXPECT_EQ(world->activeScene().name(), "MainGameScene");
    seconds(0.2);
    EXPECT_EQ(world->activeScene().name(), "Results");
}

// Leaves from the pause, so the panel has to close as well. The timing is that of a finished run,
// but no result may be stored, or an abandoned run would look like a completed one.
TEST_F(States, BackToTheMenuFadesAndLoadsTheMenuWithoutARecord) {
    enter(MainGameState::GameStart);
    gm->pausedGame();
    gm->backtoMainMenu();
    EXPECT_FALSE(pausePanel->activeSelf());
    EXPECT_TRUE(fade->isPlaying("FadeIn"));
    seconds(1.4);
    EXPECT_EQ(world->activeScene().name(), "MainGameScene");
    seconds(0.2);
    EXPECT_EQ(world->activeScene().name(), "MainMenu");
    EXPECT_FALSE(world->settings().hasKey(game::SettingsKeys::ResultGame));
    // The manager goes with its scene, and the shared instance must be empty afterwards.
    EXPECT_FALSE(NewGameManager::instance);
}

// --- per frame --------------------------------------------------------------------

TEST_F(States, EachRunningFrameAcceleratesAndCountsDistance) {
    // One frame adds 0.002 to the speed, which is 0.1 per second, and the distance uses the speed
    // after that step. The limit is tested before adding: 29.999 is below 30 and becomes 30.001,
    // from where nothing more is added.
    struct Case {
        float speed, maxSpeed;
        float speedAfter, distanceAfter;  // one 0.02 s frame, worked out by hand
    };
    const Case cases[] = {
        {14, 30, 14.002f, 0.14004f},   // (14.002 - 7) x 0.02
        {5, 30, 5.002f, -0.03996f},    // below 7 the distance shrinks
        {29.999f, 30, 30.001f, 0.46002f},  // no clamp at the top speed
        {31, 30, 31, 0.48f},           // above it: no more acceleration
    };
    enter(MainGameState::GameStart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        gm->movingSpeed = c.speed;
        gm->maxSpeed = c.maxSpeed;
        // Speed and distance carry over from frame to frame, so every case resets them after
        // GameStart was entered once.
        gm->distancePlayer = 0;
        frames(1);
        EXPECT_NEAR(gm->movingSpeed, c.speedAfter, 1e-5);
        EXPECT_NEAR(gm->distancePlayer, c.distanceAfter, 1e-5);
    }
}

TEST_F(States, EveryGadgetNotificationCountsTheClosingNoneIncluded) {
    enter(MainGameState::GameStart);
    // The three posts differ only in the tool, and None counts like the others, which makes the
    // total 3 and not 2.
    for (auto tool : {game::ListToolsEnum::WarpGate, game::ListToolsEnum::None, game::ListToolsEnum::MedPack})
        game::ReNotificationExtensions::PostNotification(nullptr, game::ReMessageCenter::EVENT_TOOLS, tool);
    EXPECT_EQ(gm->usedGadget, 3);
}

TEST_F(States, TheRunAsksForTheSlowDownCallWhichNobodyAnswers) {
    enter(MainGameState::GameStart);
    seconds(7);
    // The log was emptied in SetUp, so an error found here comes from the run. A call without a
    // receiver must pass without one.
    for (const auto& e : log.entries()) EXPECT_NE(e.level, sb::LogLevel::Error) << e.text;
    EXPECT_GT(gm->movingSpeed, 14.0f);  // acceleration stays as set
}

}  // namespace
}  // namespace runtest
