// The game end to end, headless, as the program runs it: the real scenes and content,
// the real game server on 127.0.0.1 (in-process), and the autoplay playing through
// the player's input. One World per test, frames of a fixed length, flat out with a
// short sleep so the server's threads get their turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/StateDump.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/autoplay/Autoplay.h"
#include "game/autoplay/PilotInput.h"
#include "game/autoplay/RunnerPilot.h"
#include "game/core/BackKeyHandler.h"
#include "game/data/DailyTask.h"
#include "game/data/EncodeData.h"
#include "game/data/PlayerData.h"
#include "game/data/SettingsKeys.h"
#include "game/run/NewGameManager.h"
#include "game/scenes/GameScenes.h"
#include "game/world/PlayerMove.h"
#include "platform/signin/DesktopSignIn.h"
#include "platform/tracking/TrackingDevices.h"
#include "tests/server/ServerHarness.h"
#include "tools/cards/Frames.h"

namespace {

namespace fs = std::filesystem;
using game::MainGameState;
using server::test::ServerHarness;

constexpr double kFrame = 1.0 / 60;
constexpr const char* kPassword = "password-123";
fs::path g_content;  // the game's content, built once, served by the server
void serveContent(server::ServerConfig& c) { c.contentDir = g_content.string(); }

class GameOnServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_content = server::test::makeTempDir("sunbun-e2e-content") / "out";
        auto built = sb::buildContent(SUNBUN_CONTENT_DIR, g_content);
        ASSERT_TRUE(built) << built.error().message;
    }

    void SetUp() override {
        harness = std::make_unique<ServerHarness>(server::test::Backend::Sqlite, &serveContent);
        ASSERT_TRUE(harness->started());
        root = server::test::makeTempDir("sunbun-e2e");
        port = harness->port();
    }

    void TearDown() override {
        world.reset();
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A program start as main() makes it, signing in as `email`; `prepare` runs just
    // before the boot scene loads (flags' settings, the autoplay).
    void start(const std::string& email, const std::function<void()>& prepare = {}) {
        game::BackKeyHandler::ResetForNewWorld();
        world = std::make_unique<sb::World>();
        world->random().seed(7);
        world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        auto& web = world->addSubsystem<sb::WebClient>();
        world->addSubsystem<sb::ContentSystem>(*world, web, sb::ContentSettings{url + "/content", root / "content"});
        world->addSubsystem<sb::platform::DesktopSignIn>(web, sb::platform::DesktopSignInSettings{url, email, kPassword});
        sb::UiSystem::install(*world);
        game::GameContext context;
        context.api = {url + "/koruma/API/", ServerHarness::kApiKey, "1.0.0"};
        context.dataFolder = SUNBUN_CONTENT_DIR;
        context.cardsFolder = SUNBUN_CARDS_DIR;
        game::registerScenes(*world, context);
        if (prepare) prepare();
        ASSERT_TRUE(world->loadSceneNow(0));
    }

    // The run shortcut of `sunbun --start-run`, for a player registered on the server;
    // `edit` changes the player's record once the boot has it, before the run wakes.
    void startRun(const std::function<void(game::PlayerData&)>& edit = {}, const char* gadgets = "") {
        harness->registerUser("Runner");
        auto loadout = game::startRunLoadout("0", "0", gadgets);
        ASSERT_TRUE(loadout);
        start("Runner@example.com", [&] {
            world->settings().setString(game::SettingsKeys::GameStartData, game::toJson(*loadout));
            world->settings().setString(game::SettingsKeys::PreloadScene, game::kRunSceneName);
            world->settings().setInt(game::SettingsKeys::TutorialOpen, 1);
        });
        ASSERT_TRUE(runUntil([&] {
            auto* hub = game::_Assetbundle::Instance.get();
            if (edit && hub && hub->playerData.UserTools && world->activeScene().name() != game::kRunSceneName)
                edit(hub->playerData);
            auto* gm = game::NewGameManager::instance.get();
            return gm && gm->currentState == MainGameState::GameStart && gm->player;
        }, 90));
    }

    // Frames until `done` holds; false after `seconds` of game time.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const double until = world->time().time + seconds;
        while (!done()) {
            if (world->time().time > until) return false;
            world->frame(kFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    // Frames with `pilot` playing, until `done` holds; false after `seconds` of game time.
    bool pilotUntil(game::RunnerPilot& pilot, const std::function<bool()>& done, double seconds) {
        game::InputFeeder feeder;
        game::PilotInput input;
        return runUntil([&] {
            pilot.step(*world, input);
            feeder.add(input.events());
            input.clear();
            feeder.deliver(*world);
            return done();
        }, seconds);
    }

    game::PlayerMove& player() { return *game::NewGameManager::instance->player; }
    glm::vec3 characterAt() { return game::NewGameManager::instance->character->transform().position(); }

    server::test::Answer call(int cid, const server::test::Login& login, bool byKey) {
        return harness->api(byKey ? harness->keyForm(cid, login) : harness->userForm(cid, login));
    }

    std::unique_ptr<ServerHarness> harness;
    int port = 0;  // the server's, kept when a test stops it
    fs::path root;
    std::unique_ptr<sb::World> world;
};

std::string decoded(const nlohmann::json& base64) {
    EXPECT_TRUE(base64.is_string()) << base64.dump();
    auto text = game::EncodeData::DecodeBase64(base64.is_string() ? base64.get<std::string>() : "");
    EXPECT_TRUE(text) << text.error().message;
    return text ? *text : "";
}

// Halves to even, as the records count a run's distance.
int recorded(double distance) { return int(std::nearbyint(distance)); }

TEST_F(GameOnServer, AutoplayRegistersPlaysARunAndTheServerKeepsItsSaveAndDay) {
    const std::string email = "newcomer@example.com";
    ASSERT_TRUE(harness->server().api().addAccount(email, kPassword).ok());
    std::ostringstream lines;
    game::Autoplay* autoplay = nullptr;
    start(email, [&] { autoplay = &world->addSubsystem<game::Autoplay>(*world, game::AutoplaySettings{1, 5, &lines}); });
    // Boot (a new player: the name is typed in), menu, run, results, menu.
    ASSERT_TRUE(runUntil([&] { return world->quitRequested(); }, 900)) << lines.str();
    EXPECT_EQ(world->activeScene().name(), "MainMenu");
    EXPECT_EQ(autoplay->scannerVisits(), 0) << "no camera was given";
    ASSERT_EQ(autoplay->finishedRuns().size(), 1u);
    const game::AutoplayRun& run = autoplay->finishedRuns()[0];
    EXPECT_THAT(lines.str(), testing::MatchesRegex("autoplay run=1 era=0 character=0 distance=[0-9]+\\.[0-9] snacks=[0-9]+ "
                                                   "golden=[0-9]+ gadgets=[0-9]+ hits=[0-9]+ score=[0-9]+ "
                                                   "new_area=[012] seconds=[0-9]+\\.[0-9]\n"));
    EXPECT_GT(run.seconds, 5);
    EXPECT_GE(run.hits, 1);  // a run ends on a hit

    // What the server holds now, read back as another client would.
    server::test::Login login = harness->signIn(email);
    EXPECT_THAT(login.data.dump(), testing::HasSubstr("Pilot"));
    server::test::Answer save = call(70003, login, true);
    ASSERT_EQ(save.status, 200) << save.text;
    auto record = game::fromJson<game::PlayerData>(decoded(save.body["data"]["save_data"]), "save");
    ASSERT_TRUE(record) << record.error().message;
    const double distance = std::stod(run.distance);
    EXPECT_EQ(record->AchivementUser->highestScorePre, run.score);
    EXPECT_EQ(record->AchivementUser->totalDistancePre, recorded(distance));
    EXPECT_EQ(record->AchivementUser->totalSunPre, run.snacks);
    EXPECT_EQ((*record->AreaUnlock)[1], run.newArea == 1 ? 1 : 0);

    server::test::Answer day = call(20007, login, false);
    ASSERT_EQ(day.status, 201) << day.text;
    auto progress = game::fromJson<game::DailyTask::MissionDetail>(decoded(day.body["data"]), "day");
    ASSERT_TRUE(progress) << progress.error().message;
    EXPECT_EQ(progress->distanceOneRun, recorded(distance));
    EXPECT_EQ(progress->sunbunCollectedOneRun, (std::vector<int32_t>{run.snacks, run.golden}));
    EXPECT_EQ(progress->totalPlayedArena, (std::vector<int32_t>{1, 0, 0}));
}

// Given a camera that shows a gadget card, a new player's session goes from the menu
// to the scanner first, unlocks the gadget there and takes it into its run; the
// server keeps the card.
TEST_F(GameOnServer, AutoplayWithACameraScansAGadgetCardAndTheRunTakesIt) {
    const std::string email = "scanner@example.com";
    ASSERT_TRUE(harness->server().api().addAccount(email, kPassword).ok());
    // Card 126: the normal edition of gadget 4 (the fourth gadget's first card).
    constexpr int kCard = 126, kGadget = 4;
    const fs::path camera = root / "camera";
    auto frames = cards::writeFrames(camera, {fs::path(SUNBUN_CARDS_DIR) / "card_126.png"});
    ASSERT_TRUE(frames) << frames.error().message;
    std::ostringstream lines;
    game::Autoplay* autoplay = nullptr;
    start(email, [&] {
        sb::platform::addTrackingDevices(*world, camera.string());
        // Seed 7's dice take one gadget along when one is owned (some seeds take none).
        autoplay = &world->addSubsystem<game::Autoplay>(*world, game::AutoplaySettings{1, 7, &lines, 180, camera.string()});
    });
    std::vector<std::string> scenes;
    std::optional<game::PlayerSelectionDetail> loadout;
    ASSERT_TRUE(runUntil([&] {
        const std::string& name = world->activeScene().name();
        if (scenes.empty() || scenes.back() != name) scenes.push_back(name);
        if (!loadout && name == game::kRunSceneName)
            if (auto chosen = game::fromJson<game::PlayerSelectionDetail>(
                    world->settings().getString(game::SettingsKeys::GameStartData)))
                loadout = *chosen;
        return world->quitRequested();
    }, 900)) << lines.str();
    EXPECT_EQ(autoplay->scannerVisits(), 1);
    EXPECT_THAT(scenes, testing::ElementsAre("Boot", "MainMenu", std::string(game::kScanSceneName), "MainMenu",
                                             std::string(game::kRunSceneName), std::string(game::kResultsSceneName),
                                             "MainMenu"));
    ASSERT_TRUE(loadout);
    EXPECT_THAT(loadout->selection_tools, testing::ElementsAre(kGadget));
    ASSERT_EQ(autoplay->finishedRuns().size(), 1u);

    server::test::Login login = harness->signIn(email);
    server::test::Answer save = call(70003, login, true);
    ASSERT_EQ(save.status, 200) << save.text;
    auto record = game::fromJson<game::PlayerData>(decoded(save.body["data"]["save_data"]), "save");
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_TRUE((*record->UserTools)[kGadget - 1].Unlocked);
    EXPECT_EQ(record->Collections->Tools[kCard - 120], 1);
}

// With no server to talk to the boot never ends: the autoplay gives up, says so and
// asks the program to quit, rather than spinning for ever.
TEST_F(GameOnServer, AutoplayGivesUpWhenTheBootCannotGetThrough) {
    harness.reset();  // nobody answers on its port now
    sb::LogCapture log;
    game::Autoplay* autoplay = nullptr;
    game::AutoplaySettings settings{1, 5, nullptr, 0.5};
    start("nobody@example.com", [&] { autoplay = &world->addSubsystem<game::Autoplay>(*world, settings); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!world->quitRequested() && std::chrono::steady_clock::now() < until) {
        world->frame(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(world->quitRequested());
    EXPECT_TRUE(autoplay->failed());
    EXPECT_TRUE(log.contains("autoplay: nothing moved on in the scene \"Boot\" for 0.5 s; giving up (is the server there?)"));
    EXPECT_TRUE(autoplay->finishedRuns().empty());
}

// The pilot's looking changes nothing: the scene's state is the same before and after
// each of its steps, and all it hands on is input, which does steer the character.
TEST_F(GameOnServer, TheRunPilotActsOnlyThroughInput) {
    startRun();
    game::RunnerPilot pilot(3);
    game::InputFeeder feeder;
    game::PilotInput input;
    int tilts = 0;
    float leftmost = 0, rightmost = 0;
    for (int frame = 0; frame < 600 && game::NewGameManager::instance->currentState == MainGameState::GameStart; ++frame) {
        const std::string before = sb::dumpScene(*world);
        pilot.step(*world, input);
        ASSERT_EQ(sb::dumpScene(*world), before) << "frame " << frame;
        for (const game::PilotEvent& e : input.events()) tilts += e.kind == game::PilotEvent::Kind::Acceleration;
        feeder.add(input.events());
        input.clear();
        feeder.deliver(*world);
        world->frame(kFrame);
        leftmost = std::min(leftmost, characterAt().x);
        rightmost = std::max(rightmost, characterAt().x);
    }
    EXPECT_GT(tilts, 10);
    EXPECT_GT(rightmost - leftmost, 2.0f);  // it steered across lanes
}

// A player who can fly: the fly button shows, and once it has cooled down the pilot
// presses it and the character takes off.
TEST_F(GameOnServer, TheRunPilotFliesOnceTheFlyButtonHasCooledDown) {
    startRun([](game::PlayerData& p) {
        (*p.UserTools)[size_t(game::ListToolsEnum::HeliCap) - 1].Unlocked = true;
        for (auto& c : *p.UserCharacter) c.HealthPoint = 1e6f;  // the test is not about dodging
    });
    game::RunnerPilot pilot(4);
    EXPECT_TRUE(pilotUntil(pilot, [] { return game::NewGameManager::instance->currentState == MainGameState::FlyMode; },
                           40));
    EXPECT_TRUE(game::NewGameManager::instance->onFlyMode);
}

// With the gadget that offers three others in the loadout, the pilot steers into its
// pickups, and when the offer opens it taps one of the three and the run goes on.
TEST_F(GameOnServer, TheRunPilotPicksUpGadgetsAndChoosesOnTheOffer) {
    startRun([](game::PlayerData& p) {
        (*p.UserTools)[size_t(game::ListToolsEnum::TitanBot) - 1].Unlocked = true;
        for (auto& c : *p.UserCharacter) c.HealthPoint = 1e6f;
    }, "23");
    game::RunnerPilot pilot(6);
    ASSERT_TRUE(pilotUntil(pilot, [&] { return world->find("Hud/ChoicePanel") != nullptr; }, 120))
        << "no offer within two minutes of running";
    EXPECT_TRUE(pilotUntil(pilot, [&] {
        return world->find("Hud/ChoicePanel") == nullptr &&
               game::NewGameManager::instance->currentState == MainGameState::GameStart;
    }, 10)) << "the offer was not answered";
    EXPECT_TRUE(pilotUntil(pilot, [] { return game::NewGameManager::instance->usedGadget >= 1; }, 2))
        << "the chosen gadget never started";
}

TEST_F(GameOnServer, AnUpwardSwipeMakesTheCharacterJump) {
    startRun();
    ASSERT_TRUE(runUntil([&] { return player().onGround; }, 2));
    const float ground = characterAt().y;
    sb::LogCapture log;
    game::PilotInput swipe;
    const sb::Screen screen = sb::UiSystem::find(*world)->screen();
    swipe.swipe({screen.width * 0.5f, screen.height * 0.35f}, {0, screen.height * 0.25f});
    game::InputFeeder feeder;
    feeder.add(swipe.events());
    float highest = ground;
    for (int frame = 0; frame < 40; ++frame) {
        feeder.deliver(*world);
        world->frame(kFrame);
        highest = std::max(highest, characterAt().y);
    }
    EXPECT_TRUE(log.contains("JUMP"));
    EXPECT_GT(highest, ground + 1.0f);
}

// A body on the fragments' layer thrown at the character passes through it; the same
// body on the default layer shoves it aside (so the check can see a shove).
TEST_F(GameOnServer, ObstacleFragmentsPassThroughTheCharacter) {
    startRun();
    struct Case {
        int layer;
        bool shoves;
    };
    for (const Case c : {Case{12, false}, Case{0, true}}) {
        SCOPED_TRACE("layer " + std::to_string(c.layer));
        const glm::vec3 at = characterAt();
        sb::GameObject* chunk = world->createObject("Chunk");
        chunk->setLayer(c.layer);
        chunk->transform().setPosition(at + glm::vec3(-1.2f, 0.6f, 0));
        chunk->addComponent<sb::BoxCollider>()->setSize(glm::vec3(1.0f));
        auto* body = chunk->addComponent<sb::Rigidbody>();
        body->setUseGravity(false);
        body->setMass(5);
        body->setVelocity({12, 0, 0});
        float furthest = 0;
        for (int frame = 0; frame < 20; ++frame) {
            world->frame(kFrame);
            furthest = std::max(furthest, std::abs(characterAt().x - at.x));
        }
        if (c.shoves) EXPECT_GT(furthest, 0.2f);
        else EXPECT_LT(furthest, 0.01f);
        world->destroy(chunk);
        world->frame(kFrame);
        ASSERT_TRUE(runUntil([&] { return player().lockBecauseHit == false; }, 2));
    }
}

}  // namespace
