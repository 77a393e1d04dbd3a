// The scan scene as the game builds it, headless, with scripted tracker and camera
// devices and the real game server on 127.0.0.1: the 200 cards and the kind the menu
// chose, the scene's controls, and a new card reported to and saved on the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/core/BackKeyHandler.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/menu/LookAtCamera.h"
#include "game/menu/PinchZoom.h"
#include "game/scan/CameraBackground.h"
#include "game/scan/CardTrackable.h"
#include "game/scan/ImageTrackerSample.h"
#include "game/scan/MarkerDetector.h"
#include "game/scenes/GameScenes.h"
#include "tests/game/scan/ScriptedDevices.h"
#include "tests/server/ServerHarness.h"

namespace {

namespace fs = std::filesystem;
using server::test::ServerHarness;

// Each test gets its own server, temporary folder and world. SetUp leaves the world in the Boot
// scene with a registered user on the hub; a test then calls open() to load the scan scene for one
// card kind.
class ScanScene : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<ServerHarness>(server::test::Backend::Sqlite);
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(harness->started());
        login = harness->registerUser("Scanner");
        root = server::test::makeTempDir("sunbun-scan");

        // Called before the world is made, because the handler is reached through a static call
        // and not through a world of its own.
        game::BackKeyHandler::ResetForNewWorld();
        world = std::make_unique<sb::World>();
        // The settings file lies in this test's temporary folder, so the kind that open() stores
        // never carries over to another test.
        world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        world->addSubsystem<sb::WebClient>();
        // The world owns both devices. The fixture keeps plain pointers to them, which hold across
        // scene loads but not past world.reset().
        camera = &world->addSubsystem<game::test::ScriptedCamera>();
        tracker = &world->addSubsystem<game::test::ScriptedTracker>();
        sb::UiSystem::install(*world);
        game::GameContext context;
        // The port comes from the running harness and the key is the one the harness declares, so
        // the scene's requests go to this test's server.
        context.api = {"http://127.0.0.1:" + std::to_string(harness->port()) + "/koruma/API/", ServerHarness::kApiKey,
                       "1.0.0", 5};
        context.cardsFolder = (root / "cards").string();
        game::registerScenes(*world, context);
        // The lambda captures the context by copy, since it can run after the local in SetUp is
        // gone.
        world->registerScene(0, "Boot", [context](sb::World& w) {
            w.createObject("Hub")->addComponent<game::_Assetbundle>()->apiSettings = context.api;
        });
        // The menu is a single marker object here, enough for a test to tell that scene 1 was
        // loaded.
        world->registerScene(1, "MainMenu", [](sb::World& w) { w.createObject("MenuMarker"); });
        ASSERT_TRUE(world->loadSceneNow(0));
        // Read only after Boot has loaded, since Boot's builder is what adds the _Assetbundle. The
        // hub has to outlive that scene: a test reads it again after open().
        hub = game::_Assetbundle::Instance.get();
        ASSERT_NE(hub, nullptr);
        frames(3);
        // The login answer goes through the game's own JSON reader, and the result is dereferenced
        // only once the ASSERT below has passed.
        auto user = game::fromJson<game::ApiRespons::DefaultParameters>(login.data.dump());
        ASSERT_TRUE(user) << user.error().message;
        hub->userLoginParameter = *user;
        hub->missionDetail = game::DailyTask::MissionDetail{};
        // Drops what setup and Boot logged, so a test's log checks match only its own lines.
        log.clear();
    }
    void TearDown() override {
        // The world goes first, while the server its web client talks to is still up. The folder
        // goes last, and the error_code overload keeps a failed delete from throwing.
        world.reset();
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The kind must be stored before the load, because the scene reads it while it is being built.
    // Three frames then let the load finish, and scanner is looked up anew because the previous
    // scene's object is gone.
    void open(int kind) {
        world->settings().setInt(game::SettingsKeys::MarkerSelected, kind);
        ASSERT_TRUE(world->loadScene(game::kScanSceneIndex));
        frames(3);
        scanner = world->findObjectOfType<game::ImageTrackerSample>();
        ASSERT_NE(scanner, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.0 / 60);
    }
    // The limit is 10 seconds of world time, about 600 frames of 1/60 s. The condition is tested
    // before the first frame, so one that already holds costs nothing. The short sleep gives the
    // server and the network real time to answer between frames.
    bool runUntil(const std::function<bool()>& done) {
        const double until = world->time().time + 10;
        while (!done()) {
            if (world->time().time > until) return false;
            world->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // Presses the button directly, without a hit test, so it works even while the loading overlay
    // covers the screen.
    void click(const char* path) {
        sb::GameObject* o = world->find(path);
        ASSERT_NE(o, nullptr) << path;
        o->getComponent<sb::UiButton>()->click();
    }

    std::unique_ptr<ServerHarness> harness;
    server::test::Login login;
    fs::path root;
    std::unique_ptr<sb::World> world;
    sb::LogCapture log;
    game::_Assetbundle* hub = nullptr;
    game::test::ScriptedCamera* camera = nullptr;
    game::test::ScriptedTracker* tracker = nullptr;
    game::ImageTrackerSample* scanner = nullptr;
};

TEST_F(ScanScene, EveryCardIsThereAndOnlyTheChosenKindIsTracked) {
    struct Case {
        int kind;
        size_t cards;
        int first;
        const char* group;
        const char* guide;
    };
    // The ids run on from group to group: 0 to 119, then 120 to 171 (120 + 52), then 172 to 199
    // (172 + 28), which makes the 200 cards.
    const Case cases[] = {{0, 120, 0, "Characters", "Scan Character Sticker"},
                          {1, 52, 120, "Gadgets", "Scan Gadget Sticker"},
                          {2, 28, 172, "Others", "Scan Side Character Sticker"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The tracker outlives each scene, so its list is emptied to make the count below cover
        // this round's load alone.
        tracker->added.clear();
        open(c.kind);
        ASSERT_EQ(tracker->added.size(), c.cards);
        EXPECT_EQ(tracker->added[0].id, c.first);
        EXPECT_EQ(tracker->added[0].name, game::trackableNameOf(c.first));
        EXPECT_EQ(tracker->added[0].dataFile, root / "cards" / "cards.trk");
        const auto markers = world->findObjectsOfType<game::MarkerDetector>();
        ASSERT_EQ(markers.size(), c.cards) << "the other groups are gone";
        for (const auto* m : markers) {
            EXPECT_EQ(static_cast<int>(m->typeCard), c.kind) << m->id;
            EXPECT_EQ(m->nameData, game::cardNameOf(m->id));
            EXPECT_NE(m->getComponent<game::LookAtCamera>(), nullptr) << m->id;
        }
        EXPECT_NE(world->find(std::string(c.group) + "/" + game::trackableNameOf(c.first)), nullptr);
        EXPECT_EQ(world->find("Canvas/GuideBar/GuideText")->getComponent<sb::UiLabel>()->text, c.guide);
        EXPECT_NE(world->find("ARCamera")->getComponent<game::PinchZoom>(), nullptr);
        EXPECT_NE(world->find("ARCamera/CameraBackground")->getComponent<game::CameraBackground>(), nullptr);
        // Both devices must run again after every reload, not just after the first.
        EXPECT_TRUE(camera->isOpen());
        EXPECT_TRUE(tracker->running);
    }
}

TEST_F(ScanScene, TheWarningClosesAndBackGoesToTheMenu) {
    open(0);
    ASSERT_NE(world->find("Canvas/WarningPopUp"), nullptr) << "shown at start";
    EXPECT_NE(world->find("LoadingCanvas/LoadingOverlay"), nullptr) << "the overlay shows while loading";
    click("Canvas/WarningPopUp/OkButton");
    // The popup's removal is checked after a frame has run, not straight after the click.
    frames(1);
    EXPECT_EQ(world->find("Canvas/WarningPopUp"), nullptr);
    click("Canvas/BackButton");
    frames(2);
    EXPECT_NE(world->find("MenuMarker"), nullptr);
    // The devices belong to the world and survive the scene, so leaving the scene has to stop
    // them.
    EXPECT_FALSE(camera->isOpen());
    EXPECT_FALSE(tracker->running);
}

TEST_F(ScanScene, TheLoadingOverlayCoversAndTakesTheWholeScreenOfAnyShape) {
    struct Case {
        const char* what;
        sb::Screen screen;
    };
    const Case cases[] = {{"16:9 window", {1280, 720}}, {"tall phone", {2340, 1080}}, {"tablet", {2048, 1536}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen is set before open(), so the scene is built for this shape.
        sb::UiSystem::install(*world).setScreen(c.screen);
        open(0);
        sb::GameObject* overlay = world->find("LoadingCanvas/LoadingOverlay");
        ASSERT_NE(overlay, nullptr);
        const float w = static_cast<float>(c.screen.width), h = static_cast<float>(c.screen.height);
        // Four points 2 pixels inside the corners, plus the centre: an overlay that kept a fixed
        // shape would miss some of them on the other screens.
        for (glm::vec2 p : {glm::vec2(2, 2), glm::vec2(w - 2, 2), glm::vec2(2, h - 2), glm::vec2(w - 2, h - 2),
                            glm::vec2(w / 2, h / 2)}) {
            const auto hit = sb::UiSystem::find(*world)->hitTest(p);
            ASSERT_TRUE(hit && hit->object) << "nothing at " << p.x << "," << p.y;
            // Only the overlay or a direct child of it may take the touch; anything else would
            // mean a control can be pressed through it.
            EXPECT_TRUE(hit->object == overlay || hit->object->parent() == overlay)
                << hit->object->name() << " takes the touch at " << p.x << "," << p.y;
        }
        // The sun peeks in from the window's own corner (screen pixels run up from the bottom).
        const float unit = std::min(w / 1280, h / 720);
        const glm::vec2 sun = sb::UiSystem::find(*world)->screenPositionOf(*world->find("LoadingCanvas/LoadingOverlay/Sun"));
        // With y running upwards, (w, h) is the top right corner. The limit scales with the
        // tighter side: 110 pixels at 1280x720, 165 at 2340x1080 (unit 1.5) and 176 at 2048x1536
        // (unit 1.6).
        EXPECT_LT(glm::distance(sun, glm::vec2(w, h)), 110 * unit) << sun.x << "," << sun.y;
    }
}

TEST_F(ScanScene, TheLoadingOverlayShrinksAwayWhole) {
    sb::UiSystem::install(*world).setScreen({2340, 1080});
    open(0);
    sb::GameObject* overlay = world->find("LoadingCanvas/LoadingOverlay");
    ASSERT_NE(overlay, nullptr);
    // Starts the closing animation by hand, so the moment of the check does not depend on when
    // loading ends.
    overlay->getComponent<sb::AnimationPlayer>()->play();
    frames(24);  // half of the close
    const sb::UiSystem& ui = *sb::UiSystem::find(*world);
    auto onOverlay = [&](glm::vec2 p) {
        const auto hit = ui.hitTest(p);
        return hit && hit->object && (hit->object == overlay || hit->object->parent() == overlay);
    };
    EXPECT_TRUE(onOverlay({1170, 540}));
    // Half its size: from a quarter of the window to three quarters, nothing of it beyond.
    EXPECT_TRUE(onOverlay({700, 540}));
    // At half size around the centre the overlay spans x 585 to 1755 and y 270 to 810. So x 700
    // above is inside, while x 480 here and y 220 below are outside.
    EXPECT_FALSE(onOverlay({480, 540}));
    EXPECT_FALSE(onOverlay({1170, 220}));
    EXPECT_FALSE(onOverlay({20, 20}));
}

TEST_F(ScanScene, ANewCardIsReportedToTheServerAndShowsItsNotification) {
    open(1);
    // Card 121 lies in the gadget range 120 to 171, which is why the scene was opened with kind 1.
    tracker->see({121});
    // Waits for the daily mission save; the detection and unlock lines checked next must have been
    // logged by then.
    ASSERT_TRUE(runUntil([&] { return log.contains("SUCCESS SAVE DAILYMISSION"); }));
    EXPECT_TRUE(log.contains("DETECTED MARKER NAME = WarpGate with id 121"));
    EXPECT_TRUE(log.contains("SUCCESS UNLOCK MARKER"));
    // Collections are indexed within their group: 121 - 120 = 1.
    EXPECT_EQ(hub->playerData.Collections->Tools[1], 1);
    sb::GameObject* note = world->find("Canvas/Notification");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->child(0)->getComponent<sb::UiLabel>()->text, "New Marker Unlocked!! WarpGate");
    // The background shows the camera's picture.
    auto* background = world->find("ARCamera/CameraBackground")->getComponent<game::CameraBackground>();
    // Comparing frame numbers shows that the background holds the camera's current frame and not
    // an earlier one.
    EXPECT_EQ(background->shownFrame(), camera->frame.number);
    EXPECT_EQ(background->picture()->width, camera->frame.width);
}

}  // namespace
