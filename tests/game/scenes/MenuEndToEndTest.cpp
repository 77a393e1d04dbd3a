// The menu end to end, headless, against the real game server on 127.0.0.1 with the
// game's own content: the boot signs a new player in, the menu opens, a loadout is
// chosen by tapping the menu's buttons (through the engine's input, where a finger
// would land), the run plays until the character's health is gone, the result screen
// uploads it, and the menu comes back showing the run in the records and the day's
// missions.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "engine/web/WebClient.h"
#include "game/app/StartUp.h"
#include "game/app/_Assetbundle.h"
#include "game/autoplay/MenuPilot.h"
#include "game/autoplay/PilotInput.h"
#include "game/core/BackKeyHandler.h"
#include "game/data/DailyMissionRules.h"
#include "game/data/JsonFields.h"
#include "game/data/PlayerSelectionDetail.h"
#include "game/data/SettingsKeys.h"
#include "game/menu/MainMenuManager.h"
#include "game/run/ResultManager.h"
#include "game/scenes/GameScenes.h"
#include "platform/signin/DesktopSignIn.h"
#include "tests/server/ServerHarness.h"

namespace menu_e2e {

namespace fs = std::filesystem;
using game::_Assetbundle;
using server::test::ServerHarness;

fs::path g_menuContent;  // the game's content, built once for the suite
void serveMenuContent(server::ServerConfig& c) { c.contentDir = g_menuContent.string(); }

class MenuEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_menuContent = server::test::makeTempDir("sunbun-menu-e2e-content") / "out";
        auto built = sb::buildContent(SUNBUN_CONTENT_DIR, g_menuContent);
        ASSERT_TRUE(built) << built.error().message;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(g_menuContent.parent_path(), ec);
    }

    void SetUp() override {
        harness = std::make_unique<ServerHarness>(server::test::Backend::Sqlite, &serveMenuContent);
        ASSERT_TRUE(harness->started());
        root = server::test::makeTempDir("sunbun-menu-e2e");
        ASSERT_TRUE(harness->server().api().addAccount(kEmail, kPassword).ok());

        game::BackKeyHandler::ResetForNewWorld();
        world = std::make_unique<sb::World>();
        world->random().seed(11);
        world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        auto& web = world->addSubsystem<sb::WebClient>();
        const std::string server = "http://127.0.0.1:" + std::to_string(harness->port());
        world->addSubsystem<sb::ContentSystem>(*world, web, sb::ContentSettings{server + "/content", root / "content"});
        sb::platform::DesktopSignInSettings signIn;
        signIn.identityUrl = server;
        signIn.email = kEmail;
        signIn.password = kPassword;
        world->addSubsystem<sb::platform::DesktopSignIn>(web, signIn);
        sb::UiSystem::install(*world);
        game::GameContext context;
        context.api = {server + "/koruma/API/", ServerHarness::kApiKey, "1.0.0", 5};
        context.dataFolder = SUNBUN_CONTENT_DIR;
        game::registerScenes(*world, context);
        ASSERT_TRUE(world->loadSceneNow(0));
    }

    void TearDown() override {
        world.reset();
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Frames of 1/60 s (with a short sleep so the server answers) until `done`.
    bool runUntil(const std::function<bool()>& done, double maxGameSeconds = 30) {
        const double until = world->time().time + maxGameSeconds;
        while (!done()) {
            if (world->time().time > until) return false;
            world->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.0 / 60);
    }
    std::string scene() const { return world->activeScene().name(); }
    game::MainMenuManager* menu() const { return world->findObjectOfType<game::MainMenuManager>(); }
    // The menu has started (its first fade ran) and no fade runs.
    bool menuSettled() const { return menu() && menu()->firstTime && !menu()->onchangeAnimation; }
    sb::GameObject* shown(const std::string& path) const { return world->find(path); }

    // A finger's tap where the control is drawn: it must be the control on top there.
    void tap(const std::string& path) {
        sb::GameObject* target = world->find(path);
        ASSERT_NE(target, nullptr) << path << " is not shown";
        auto& ui = *sb::UiSystem::find(*world);
        const glm::vec2 at = ui.screenPositionOf(*target);
        const auto hit = ui.hitTest(at);
        ASSERT_TRUE(hit && hit->object) << "nothing to touch at " << path;
        ASSERT_EQ(sb::pointerTargetFrom(hit->object, false), target) << path << " lies under " << hit->object->path();
        world->input().pointerDown(0, at);
        frames(1);
        world->input().pointerUp(0, at);
        frames(1);
    }
    void tapAndSettle(const std::string& path) {
        tap(path);
        ASSERT_TRUE(runUntil([&] { return menuSettled(); }, 5)) << "the fade after " << path << " did not end";
    }

    static constexpr const char* kEmail = "menu-kid@example.com";
    static constexpr const char* kPassword = "password-123";
    std::unique_ptr<ServerHarness> harness;
    fs::path root;
    std::unique_ptr<sb::World> world;
};

constexpr const char* kMenu = "MenuCanvas/MenuOverlay/";

TEST_F(MenuEndToEnd, ALoadoutChosenWithTheButtonsIsRunAndTheMenuShowsItsRecords) {
    // Boot: a new player chooses a name.
    ASSERT_TRUE(runUntil([&] { return shown("Canvas/NameEntryPanel") != nullptr; }));
    auto* input = shown("Canvas/NameEntryPanel/NameInput")->getComponent<sb::UiTextInput>();
    input->setText("Menukid");
    shown("Canvas")->getComponent<game::StartUp>()->CheckUsernameButton(input);
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu" && menuSettled(); }, 60));
    _Assetbundle& hub = *_Assetbundle::Instance;
    // The player had scanned two gadget cards before (one of them the special edition).
    (*hub.playerData.UserTools)[3].Unlocked = true;
    (*hub.playerData.UserTools)[9].Unlocked = true;
    (*hub.playerData.UserTools)[9].TypeTool = 1;
    ASSERT_TRUE(world->loadScene(1));
    frames(1);  // the new menu replaces the old at the end of that frame
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu" && menuSettled(); }, 10));
    const int distanceBefore = hub.playerData.AchivementUser->totalDistancePre;

    // The day's pop-up greets the player first; closed, the home screen is there.
    if (shown("MenuCanvas/DailyMission")) tap("MenuCanvas/DailyMission/Card/Close");
    tapAndSettle(std::string(kMenu) + "Velmo/Play");
    tap(std::string(kMenu) + "Loadout/Characters/Grid/Character0");
    tapAndSettle(std::string(kMenu) + "Loadout/Characters/Next");
    tap(std::string(kMenu) + "Loadout/Gadgets/Grid/Gadget10");
    tap(std::string(kMenu) + "Loadout/Gadgets/Grid/Gadget4");
    tap(std::string(kMenu) + "Loadout/Gadgets/Grid/Gadget7");  // locked: nothing happens
    tapAndSettle(std::string(kMenu) + "Loadout/Gadgets/Next");
    tap(std::string(kMenu) + "Loadout/Eras/Era0");
    tap(std::string(kMenu) + "Loadout/Eras/Go");
    ASSERT_TRUE(runUntil([&] { return scene() == game::kRunSceneName; }, 5));

    auto loadout = game::fromJson<game::PlayerSelectionDetail>(world->settings().getString(game::SettingsKeys::GameStartData));
    ASSERT_TRUE(loadout);
    EXPECT_EQ(loadout->character_Id, 0);
    EXPECT_EQ(loadout->selection_tools, (std::vector<int>{10, 4}));
    EXPECT_EQ(loadout->selectionTools_specials, (std::vector<bool>{true, false}));
    EXPECT_EQ(loadout->selectionArea, 0);

    // The run: the first run's tutorial is closed; then nobody steers, so the
    // obstacles take the health away.
    ASSERT_TRUE(runUntil([&] { return shown("Hud/TutorialPanel/CloseButton") != nullptr; }, 10));
    tap("Hud/TutorialPanel/CloseButton");
    ASSERT_TRUE(runUntil([&] { return scene() == game::kResultsSceneName; }, 600)) << "the run did not end";
    auto* results = world->findObjectOfType<game::ResultManager>();
    ASSERT_NE(results, nullptr);
    const int runDistance = game::ResultManager::recordedDistance(results->realDataResult.totalDistance);
    ASSERT_GT(runDistance, 0);
    // The count, the upload's answer and the two saves, then the continue button.
    ASSERT_TRUE(runUntil([&] {
        return !results->onCalculated && hub.playerData.AchivementUser->totalDistancePre > distanceBefore &&
               world->subsystem<sb::WebClient>()->inFlight() == 0;
    }, 30));
    tap("Canvas/ContinueButton");
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu" && menuSettled(); }, 10));

    // Back home (not on the panel the run started from), with the run shown ...
    EXPECT_EQ(menu()->currentPanel, game::PanelMainMenu::Opening);
    EXPECT_EQ(hub.playerData.AchivementUser->totalDistancePre, distanceBefore + runDistance);
    if (shown("MenuCanvas/DailyMission")) tap("MenuCanvas/DailyMission/Card/Close");
    tap(std::string(kMenu) + "Velmo/Places/Missions");
    ASSERT_NE(shown("MenuCanvas/DailyMission"), nullptr);
    // ... in the day's missions: each progress shows the day's counter with the run in it.
    ASSERT_TRUE(hub.missionDetail);
    EXPECT_EQ(hub.missionDetail->totalDistanceRun, runDistance);
    EXPECT_EQ(hub.missionDetail->totalPlayedArena[0], 1);
    const auto& missions = hub.userLoginParameter.DailyTask;
    ASSERT_EQ(missions.size(), 4u);
    for (size_t i = 0; i < missions.size(); ++i) {
        const auto progress = game::dailyMissionProgress(missions[i], *hub.missionDetail);
        ASSERT_TRUE(progress) << "mission " << missions[i];
        const std::string label = shown("MenuCanvas/DailyMission/Card/Missions/Mission" + std::to_string(i) + "/Progress")
                                      ->getComponent<sb::UiLabel>()->text;
        EXPECT_EQ(label.substr(0, label.find('/')), std::to_string(*progress)) << "mission " << missions[i];
    }

    // ... and in the records, which count this run's distance in its era.
    tap("MenuCanvas/DailyMission/Card/Records");
    const std::string prehistoric =
        shown("MenuCanvas/Records/Card/Rows/Record1")->getComponentInChildren<sb::UiLabel>()->text;
    EXPECT_NE(prehistoric.find(std::to_string(distanceBefore + runDistance) + "/"), std::string::npos) << prehistoric;
}

// The autoplay's menu pilot reaches the run with exactly the loadout it was given,
// by taps only: it takes back a gadget the menu remembers from an earlier visit and
// adds the wanted ones in order.
TEST_F(MenuEndToEnd, MenuPilotTapsItsLoadoutIntoTheRun) {
    ASSERT_TRUE(runUntil([&] { return shown("Canvas/NameEntryPanel") != nullptr; }));
    auto* input = shown("Canvas/NameEntryPanel/NameInput")->getComponent<sb::UiTextInput>();
    input->setText("Pilotkid");
    shown("Canvas")->getComponent<game::StartUp>()->CheckUsernameButton(input);
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu" && menuSettled(); }, 60));
    _Assetbundle& hub = *_Assetbundle::Instance;
    for (int g : {3, 5, 17}) (*hub.playerData.UserTools)[static_cast<size_t>(g - 1)].Unlocked = true;
    (*hub.playerData.UserTools)[16].TypeTool = 1;
    (*hub.playerData.UserCharacter)[4].Level = 3;
    (*hub.playerData.AreaUnlock)[2] = 1;
    // Parked by a scanner visit: gadget 5 is chosen already.
    game::PlayerSelectionDetail parked;
    parked.selection_tools = {5};
    parked.selectionTools_specials = {false};
    world->settings().setString(game::SettingsKeys::UserSelection, game::toJson(parked));
    ASSERT_TRUE(world->loadScene(1));
    frames(1);

    game::PlayerSelectionDetail wanted;
    wanted.character_Id = 4;
    wanted.character_Level = 3;
    wanted.selection_tools = {17, 3};
    wanted.selectionTools_specials = {true, false};
    wanted.selectionArea = 2;
    game::MenuPilot pilot(wanted);
    game::InputFeeder feeder;
    ASSERT_TRUE(runUntil([&] {
        if (scene() != "MainMenu") return true;
        game::PilotInput out;
        pilot.step(*world, out);
        feeder.add(out.events());
        feeder.deliver(*world);
        return false;
    }, 60)) << "the pilot did not leave the menu";
    EXPECT_TRUE(pilot.started());
    EXPECT_EQ(scene(), game::kRunSceneName);
    auto loadout = game::fromJson<game::PlayerSelectionDetail>(world->settings().getString(game::SettingsKeys::GameStartData));
    ASSERT_TRUE(loadout);
    EXPECT_EQ(loadout->character_Id, 4);
    EXPECT_EQ(loadout->character_Level, 3);
    EXPECT_EQ(loadout->selection_tools, (std::vector<int>{17, 3}));
    EXPECT_EQ(loadout->selectionTools_specials, (std::vector<bool>{true, false}));
    EXPECT_EQ(loadout->selectionArea, 2);
}

}  // namespace menu_e2e
