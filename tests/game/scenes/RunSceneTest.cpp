// The run scene end to end, headless, with the game's real content served by the
// real server on 127.0.0.1: the boot hands over to the run as `--start-run` makes it
// do, the intro starts the run, the character stands on the track, the pieces stream
// and the HUD counts. Fixed frame time and seed.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/anim/CameraBrain.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/core/BackKeyHandler.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"
#include "game/run/NewGameManager.h"
#include "game/scenes/GameScenes.h"
#include "game/world/PlatformMoving.h"
#include "platform/signin/DesktopSignIn.h"
#include "tests/server/ServerHarness.h"

namespace {

namespace fs = std::filesystem;
using game::MainGameState;
using game::NewGameManager;
using server::test::ServerHarness;

constexpr double kFrame = 1.0 / 60;
constexpr float kTough = 1e6f;  // health of a character that nobody steers round the obstacles
fs::path g_content;  // the game's content, built once, served by the server
void serveRunContent(server::ServerConfig& c) { c.contentDir = g_content.string(); }

class RunScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_content = server::test::makeTempDir("sunbun-run-content") / "out";
        auto built = sb::buildContent(SUNBUN_CONTENT_DIR, g_content);
        ASSERT_TRUE(built) << built.error().message;
    }

    void SetUp() override {
        harness = std::make_unique<ServerHarness>(server::test::Backend::Sqlite, &serveRunContent);
        ASSERT_TRUE(harness->started());
        harness->registerUser("Runner");
        root = server::test::makeTempDir("sunbun-run");
    }

    void TearDown() override {
        world.reset();
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A program start with `--start-run --era era --character who`: the boot, then the
    // run. `player` edits the progress record once the boot has it, before the run wakes.
    void start(int era, int who, bool tutorialSeen, const std::function<void(game::PlayerData&)>& player = tough) {
        auto loadout = game::startRunLoadout(std::to_string(era), std::to_string(who), "");
        ASSERT_TRUE(loadout);
        game::BackKeyHandler::ResetForNewWorld();
        world = std::make_unique<sb::World>();
        world->random().seed(11);
        world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        world->settings().setString(game::SettingsKeys::GameStartData, game::toJson(*loadout));
        world->settings().setString(game::SettingsKeys::PreloadScene, game::kRunSceneName);
        if (tutorialSeen) world->settings().setInt(game::SettingsKeys::TutorialOpen, 1);
        const std::string url = "http://127.0.0.1:" + std::to_string(harness->port());
        auto& web = world->addSubsystem<sb::WebClient>();
        world->addSubsystem<sb::ContentSystem>(*world, web, sb::ContentSettings{url + "/content", root / "content"});
        sb::platform::DesktopSignInSettings signIn{url, "Runner@example.com", "password-123"};
        world->addSubsystem<sb::platform::DesktopSignIn>(web, signIn);
        sb::UiSystem::install(*world);
        game::GameContext context;
        context.api = {url + "/koruma/API/", ServerHarness::kApiKey, "1.0.0"};
        context.api.timeoutSeconds = 5;
        context.dataFolder = SUNBUN_CONTENT_DIR;
        game::registerScenes(*world, context);
        ASSERT_TRUE(world->loadSceneNow(0));
        // The boot talks to the server: frames with a short sleep until the run is there.
        const double until = world->time().time + 60;
        while (world->activeScene().name() != game::kRunSceneName && world->time().time < until) {
            world->frame(kFrame);
            if (auto* hub = game::_Assetbundle::Instance.get(); hub && hub->playerData.UserCharacter)
                player(hub->playerData);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ASSERT_EQ(world->activeScene().name(), game::kRunSceneName);
        wokeAt = world->time().time;
    }
    // Nobody steers here, so the character runs into what stands on the track: enough
    // health to last the stretch.
    static void tough(game::PlayerData& p) {
        for (auto& c : *p.UserCharacter) c.HealthPoint = kTough;
    }

    // Frames of game time, flat out; `each` runs after every frame.
    void run(double seconds, const std::function<void()>& each = {}) {
        const double until = world->time().time + seconds - kFrame / 2;
        while (world->time().time < until) {
            world->frame(kFrame);
            if (each) each();
        }
    }

    NewGameManager& manager() {
        NewGameManager* m = NewGameManager::instance.get();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    std::string label(const char* path) {
        auto* o = world->activeScene().find(std::string("Hud/") + path);
        auto* l = o ? o->getComponent<sb::UiLabel>() : nullptr;
        return l ? l->text : "(no label " + std::string(path) + ")";
    }
    static double number(const std::string& text) { return std::stod(text); }
    sb::GameObject* hud(const std::string& path) { return world->activeScene().find("Hud/" + path); }
    void click(const std::string& path) {
        sb::GameObject* o = hud(path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is not there to press";
        o->getComponent<sb::UiButton>()->click();
    }
    // Frames until the intro has started the run.
    void runUntilRunning() {
        run(8);
        ASSERT_EQ(manager().currentState, MainGameState::GameStart);
    }
    std::set<sb::GameObject*> pieces() {
        std::set<sb::GameObject*> out;
        for (auto* p : world->findObjectsOfType<game::PlatformMoving>()) out.insert(&p->gameObject());
        return out;
    }

    std::unique_ptr<ServerHarness> harness;
    fs::path root;
    std::unique_ptr<sb::World> world;
    double wokeAt = 0;
};

TEST_F(RunScene, AReturningPlayersRunStartsAfterTheIntroStreamsAndCounts) {
    sb::LogCapture log;
    start(0, 0, true);
    const size_t bootLines = log.entries().size();
    double startedAt = -1;
    run(8, [&] {
        if (startedAt < 0 && manager().currentState == MainGameState::GameStart) startedAt = world->time().time;
    });
    ASSERT_GE(startedAt, 0) << "the intro never started the run";
    EXPECT_NEAR(startedAt - wokeAt, 6.5, 2 * kFrame);
    EXPECT_FALSE(world->activeScene().find("Hud/TutorialPanel")->activeSelf()) << "the tutorial was seen before";
    EXPECT_FALSE(world->activeScene().find("IntroCamera")->activeSelf()) << "the intro camera is off once running";

    auto players = world->findGameObjectsWithTag("Player");
    ASSERT_EQ(players.size(), 1u);
    const glm::vec3 feet = players[0]->transform().position();
    EXPECT_NEAR(feet.y, 0, 0.25) << "the character stands on the track";
    EXPECT_LE(std::abs(feet.x), 6) << "between the walls";

    const std::set<sb::GameObject*> first = pieces();
    EXPECT_EQ(first.size(), 5u) << "the run lays five pieces at start";
    std::vector<sb::Ref<sb::GameObject>> firstRefs(first.begin(), first.end());
    const double distance0 = number(label("ScoreCard/Distance")), score0 = number(label("ScoreCard/Score"));
    std::set<sb::GameObject*> seen = first;
    run(34, [&] {
        for (auto* p : pieces()) seen.insert(p);
    });
    EXPECT_GE(seen.size(), first.size() + 5) << "pieces are laid while running";
    size_t gone = 0;
    for (auto& r : firstRefs) gone += !r;
    EXPECT_GE(gone, 4u) << "the pieces left behind are removed";
    EXPECT_LE(pieces().size(), 7u) << "the track does not pile up";

    const double distance1 = number(label("ScoreCard/Distance")), score1 = number(label("ScoreCard/Score"));
    EXPECT_GT(distance1, distance0 + 100) << label("ScoreCard/Distance");
    EXPECT_GT(score1, score0 + 17 * 100) << label("ScoreCard/Score");
    EXPECT_NEAR(distance1, manager().distancePlayer, 0.06);
    EXPECT_EQ(label("ScoreCard/Best"), "0") << "a new player's best";

    // Still on its feet on the track at the end of the stretch.
    EXPECT_NEAR(players[0]->transform().position().y, 0, 0.25);
    EXPECT_EQ(world->activeScene().name(), game::kRunSceneName);
    const auto entries = log.entries();
    for (size_t i = bootLines; i < entries.size(); ++i)
        EXPECT_NE(entries[i].level, sb::LogLevel::Error) << entries[i].text;
}

// The first run: the tutorial holds the run in the intro until its button closes it;
// the pages turn by their buttons; the run starts 6.5 s after the close.
TEST_F(RunScene, TheFirstRunsTutorialHoldsTheIntroUntilClosed) {
    start(2, 4, false);
    sb::GameObject* panel = world->activeScene().find("Hud/TutorialPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
    run(10);
    EXPECT_EQ(manager().currentState, MainGameState::Intro);

    auto click = [&](const std::string& path) {
        auto* o = world->activeScene().find("Hud/TutorialPanel/" + path);
        ASSERT_NE(o, nullptr) << path;
        o->getComponent<sb::UiButton>()->click();
    };
    sb::GameObject* strip = world->activeScene().find("Hud/TutorialPanel/Pages/Strip");
    const float x0 = strip->transform().localPosition().x;
    click("Pages/Strip/Page0/NextButton");
    run(1);
    EXPECT_LT(strip->transform().localPosition().x, x0 - 500) << "NEXT turns to the second page";
    click("Dot0");
    run(1);
    EXPECT_NEAR(strip->transform().localPosition().x, x0, 1) << "the first dot turns back";

    click("CloseButton");
    const double closedAt = world->time().time;
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(world->settings().getInt(game::SettingsKeys::TutorialOpen), 1);
    double startedAt = -1;
    run(8, [&] {
        if (startedAt < 0 && manager().currentState == MainGameState::GameStart) startedAt = world->time().time;
    });
    ASSERT_GE(startedAt, 0);
    EXPECT_NEAR(startedAt - closedAt, 6.5, 2 * kFrame);
}

// What the HUD's buttons are bound to: the pause button and the pause panel, the
// gadget choice buttons (each passing the gadget it shows), and the way to the menu
// behind the fade.
TEST_F(RunScene, TheHudsButtonsReachTheRun) {
    start(1, 0, true);
    runUntilRunning();
    const float speed = manager().movingSpeed;
    click("PauseButton");
    EXPECT_EQ(manager().currentState, MainGameState::Pause);
    EXPECT_TRUE(hud("PausePanel")->activeSelf());
    EXPECT_EQ(manager().movingSpeed, 0);
    run(1);
    click("PausePanel/ResumeButton");
    EXPECT_EQ(manager().currentState, MainGameState::GameStart);
    EXPECT_FALSE(hud("PausePanel")->activeSelf());
    EXPECT_FLOAT_EQ(manager().movingSpeed, speed);

    struct Chosen {
        std::vector<game::ListToolsEnum> tools;
        void onChoice(const void*, const game::ListToolsEnum& t) { tools.push_back(t); }
    } chosen;
    auto handler = game::Handler::of(&chosen, &Chosen::onChoice);
    auto& bus = game::ReNotificationCenter::instance();
    bus.AddObserver(handler, game::ReMessageCenter::EVENT_FROM_CHOICE);
    bus.PostNotification(game::ReMessageCenter::THREETOOLS_RANDOM, nullptr, std::vector<int>{0, 7, 22});
    ASSERT_TRUE(hud("ChoicePanel")->activeSelf());
    const auto& names = game::_Assetbundle::Instance->ListDatabase.databaseTools;
    ASSERT_GE(names.size(), 23u);
    EXPECT_EQ(hud("ChoicePanel/Grid/Choice1/Label")->getComponent<sb::UiLabel>()->text, names[7].Name);
    click("ChoicePanel/Grid/Choice1");
    bus.RemoveObserver(handler, game::ReMessageCenter::EVENT_FROM_CHOICE);
    EXPECT_EQ(chosen.tools, std::vector<game::ListToolsEnum>{game::ListToolsEnum::HeliCap}) << "the second button's gadget";
    EXPECT_FALSE(hud("ChoicePanel")->activeSelf()) << "the choice closes the panel";

    click("PauseButton");
    click("PausePanel/MenuButton");
    EXPECT_FALSE(hud("PausePanel")->activeSelf());
    float alpha = 0;
    run(1.45, [&] {
        if (auto* fade = world->activeScene().find("FadeCanvas/Fade")) alpha = fade->getComponent<sb::UiSprite>()->color.a;
    });
    EXPECT_GT(alpha, 0.95f) << "the screen is faded before the menu loads";
    EXPECT_EQ(world->activeScene().name(), game::kRunSceneName);
    run(0.2);
    EXPECT_EQ(world->activeScene().name(), "MainMenu");
}

// A player with the fly cap: the fly button rests 20 s, then takes off through the
// scene's take-off rig and fade into fly mode (its rig, stick and fly time bar),
// and lands again when the fly time is used up.
TEST_F(RunScene, FlyingUsesTheScenesRigsStickAndFlyTime) {
    start(0, 0, true, [](game::PlayerData& p) {
        tough(p);
        (*p.UserTools)[7].Unlocked = true;  // HeliCap
    });
    runUntilRunning();
    auto* brain = world->activeScene().find("Main Camera")->getComponent<sb::CameraBrain>();
    auto live = [&] { return brain->liveCamera() ? brain->liveCamera()->gameObject().name() : std::string("none"); };
    EXPECT_EQ(live(), "cam");
    ASSERT_TRUE(hud("FlyButton")->activeInHierarchy());
    auto* fly = hud("FlyButton")->getComponent<sb::UiButton>();
    EXPECT_FALSE(fly->isEnabled) << "the button rests first";
    EXPECT_TRUE(hud("FlyButton/Cooldown")->activeInHierarchy());
    run(20.2);
    EXPECT_TRUE(fly->isEnabled);
    EXPECT_FALSE(hud("FlyButton/Cooldown")->activeInHierarchy());

    click("FlyButton");
    EXPECT_EQ(manager().currentState, MainGameState::StartToFly);
    run(1);
    EXPECT_EQ(live(), "flyCamera") << "the take-off view";
    run(7);
    EXPECT_EQ(manager().currentState, MainGameState::FlyMode);
    EXPECT_EQ(live(), "cameraFlymode");
    EXPECT_TRUE(hud("FlyTime")->activeInHierarchy()) << "the fly time shows while flying";
    EXPECT_TRUE(hud("FlyTime/Card")->activeInHierarchy());
    EXPECT_TRUE(hud("Joystick")->activeInHierarchy());
    run(0.6);
    EXPECT_LT(world->activeScene().find("FadeCanvas/Fade")->getComponent<sb::UiSprite>()->color.a, 0.05f)
        << "the screen is clear again";

    run(manager().totalTimeFly + 2);
    EXPECT_EQ(manager().currentState, MainGameState::GameStart) << "landed";
    EXPECT_EQ(live(), "cam");
    EXPECT_FALSE(hud("FlyTime")->activeInHierarchy());
    EXPECT_FALSE(hud("Joystick")->activeInHierarchy());
    EXPECT_FALSE(fly->isEnabled) << "resting again";
}

}  // namespace
