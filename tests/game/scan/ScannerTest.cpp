// The scanner in a scan scene of a few cards: a scripted tracker and camera stand in
// for the device, the hub holds downloaded card models, and the canned game server
// answers the unlock and the two saves. Frames last 1/60 s.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/anim/AnimationPlayer.h"
#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/StoredSettings.h"
#include "engine/device/DeviceCamera.h"
#include "engine/device/ImageTracker.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiLabel.h"
#include "game/app/_Assetbundle.h"
#include "game/data/SettingsKeys.h"
#include "game/scan/CameraBackground.h"
#include "game/scan/CardCatalogue.h"
#include "game/scan/CardTrackable.h"
#include "game/scan/ImageTrackerSample.h"
#include "game/scan/MarkerDetector.h"
#include "platform/permission/DesktopPermission.h"
#include "tests/game/net/NetTestSupport.h"
#include "tests/game/scan/ScriptedDevices.h"
#include "tests/support/ContentSteps.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using game::ImageTrackerSample;
using game::test::q;
using game::test::ScriptedCamera;
using game::test::ScriptedTracker;

// The card numbers of the test scene, by kind.
const std::vector<int> kCards[3] = {{0, 19, 20, 119}, {120, 121, 122, 123}, {172, 173}};

fs::path g_content;
std::unique_ptr<sb::test::TestHttpServer> g_contentServer;

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the content builder reads it.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

using sb::test::await;

// The defaults describe a device where everything works. The test cases fill the fields by
// position, so a new field belongs at the end.
struct Devices {
    bool tracker = true;
    bool camera = true;
    std::string cameraError;
    std::vector<std::string> denied;
    bool cameraPresent = true;  // what the desktop finds when asked for the camera
};

class Scanner : public game::test::NetFixture {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        const fs::path base = fs::temp_directory_path() / ("sb-scan-content-" + std::to_string(::getpid()));
        fs::remove_all(base);
        // Models as the content names them: the character card's key is looked up
        // in capitals ("M_TAKUMO"), the content says "M_Takumo".
        for (const char* key : {"M_Takumo", "M_Koruma", "GrowBeam", "WarpGate"})
            writeFile(base / "src/packs/scan" / (std::string(key) + ".prefab"),
                      std::string(R"({"name": ")") + key +
                          R"(", "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Cube"}}]}]})");
        auto built = sb::buildContent(base / "src", base / "out");
        ASSERT_TRUE(built) << built.error().message;
        g_content = base / "out";
        g_contentServer = std::make_unique<sb::test::TestHttpServer>();
        g_contentServer->serveFolder("/content", g_content);
        g_contentServer->start();
    }
    static void TearDownTestSuite() {
        // The server goes first, since it serves files from the folder removed next. The parent of
        // "out" is the base folder, so the sources go with it.
        g_contentServer.reset();
        fs::remove_all(g_content.parent_path());
    }

    // The boot scene with the hub and its downloaded models, then the devices.
    void SetUp() override {
        auto& content = world->addSubsystem<sb::ContentSystem>(*world, *web, sb::ContentSettings{g_contentServer->url("/content"), folder / "cache"});
        world->registerScene(0, "Boot", [](sb::World& w) { w.createObject("Hub")->addComponent<game::_Assetbundle>(); });
        world->registerScene(1, "MainMenu", [](sb::World& w) { w.createObject("Menu"); });
        world->registerScene(3, "Scan", [this](sb::World& w) { buildScene(w); });
        // The hub is created by the boot scene, so the scene has to be loaded before the hub's
        // instance can be read and filled in.
        ASSERT_TRUE(world->loadSceneNow(0));
        hub = game::_Assetbundle::Instance.get();
        ASSERT_NE(hub, nullptr);
        hub->apiSettings = settings;
        hub->userLoginParameter.id = 42;
        hub->userLoginParameter.user_key = "userkey";
        std::vector<sb::ContentLocation> locations;
        ASSERT_NO_FATAL_FAILURE(sb::test::downloadContent(*world, content, locations));
        for (const auto& l : locations) hub->spawnAble.emplace(l.key, l);
        // An empty day, with no keys scanned yet. The scanner's daily limit works on this record.
        hub->missionDetail = game::DailyTask::MissionDetail{};

        // The three calls a new card can cause: the unlock (20001), the save of the progress
        // record (70002) and the save of the day (20008). Tests replace single replies to make one
        // of them fail.
        server.reply(20001, 200, q("{'code':200}"));
        server.reply(70002, 200, q("{'code':200}"));
        server.reply(20008, 201, q("{'code':201}"));
    }

    void addDevices(const Devices& d = {}) {
        if (d.camera) {
            camera = &world->addSubsystem<ScriptedCamera>();
            camera->openError = d.cameraError;
        }
        if (d.tracker) tracker = &world->addSubsystem<ScriptedTracker>();
        // The flag is copied into the callback because `d` may be a temporary that is gone by the
        // time the camera is asked for.
        world->addSubsystem<sb::platform::DesktopPermission>(d.denied, [present = d.cameraPresent] { return present; });
    }

    // Opens the scanner for `kind` (none: "MarkerSelected" absent) and runs a few frames.
    void openScanner(std::optional<int> kind, const Devices& d = {}) {
        // Devices are added once per world, so a test can open the scanner several times on the
        // same ones. A test that wants different devices must pass them the first time or build a
        // new world.
        if (!tracker && !camera) addDevices(d);
        if (kind) world->settings().setInt(game::SettingsKeys::MarkerSelected, *kind);
        ASSERT_TRUE(world->loadScene(3));
        frames(3);
        scanner = world->findObjectOfType<ImageTrackerSample>();
        ASSERT_NE(scanner, nullptr);
    }

    void buildScene(sb::World& w) {
        sb::GameObject* eye = w.createObject("ARCamera");
        eye->setTag("MainCamera");
        eye->addComponent<sb::Camera>();
        w.createObject("Background", eye)->addComponent<game::CameraBackground>();
        // The scene is built again on each load, so references to the previous scene's cards are
        // dropped first.
        cards.clear();
        const char* groups[] = {"Characters", "Gadgets", "Others"};
        std::array<sb::Ref<sb::GameObject>, 3> parents;
        for (int kind = 0; kind < 3; ++kind) {
            sb::GameObject* group = w.createObject(groups[kind]);
            parents[static_cast<size_t>(kind)] = group;
            for (int id : kCards[kind]) {
                sb::GameObject* card = w.createObject(game::trackableNameOf(id), group);
                auto* t = card->addComponent<game::CardTrackable>();
                t->trackableName = game::trackableNameOf(id);
                t->trackerDataFileName = "/cards/cards.trk";
                auto* m = card->addComponent<game::MarkerDetector>();
                // Number, name and kind come from the same catalogue the card rules use, so the
                // scene cannot disagree with them.
                m->id = id;
                m->nameData = game::cardNameOf(id);
                m->typeCard = game::cardKindOf(id);
                cards[id] = card;
            }
        }
        notification = w.createObject("Notification");
        // The label has to stay the first child of the first child, as notificationText() reads it
        // by that path.
        sb::GameObject* box = w.createObject("Box", notification);
        w.createObject("Text", box)->addComponent<sb::UiLabel>();
        notification->setActive(false);
        guide = w.createObject("Guide")->addComponent<sb::UiLabel>();
        warning = w.createObject("Warning");
        warning->setActive(false);
        sb::GameObject* overlay = w.createObject("Loading");
        auto* fade = overlay->addComponent<sb::AnimationPlayer>();
        fade->setPlayAutomatically(false);
        // The clip lasts one second, which adds to the time the overlay stays visible after the
        // scanner's own wait.
        fade->addClip(sb::AnimationClip{"Close", 1.0f});
        overlay->setActive(false);
        loading = overlay;

        auto* s = w.createObject("Scanner")->addComponent<ImageTrackerSample>();
        s->parentMarker = parents;
        s->loadingFade = fade;
        s->textLoading = {w.createObject("Dot", overlay)};
        s->guideText = guide;
        s->warningPopUp = warning;
        s->unlockedMarker = notification;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->frame(1.0 / 60);
            // World time is simulated, but the HTTP replies come in real time. The short sleep
            // gives the local servers a chance to answer between frames.
            usleep(500);
        }
    }
    // Hidden and absent both read as an empty string, so a test can compare with "" to check that
    // nothing is shown.
    std::string notificationText() const {
        return notification && notification->activeSelf()
                   ? notification->child(0)->child(0)->getComponent<sb::UiLabel>()->text
                   : std::string();
    }
    // Cards are built without children, so the first child can only be a model placed later. A
    // card of the scene that has been destroyed gives null, while a number the scene never had
    // throws.
    sb::GameObject* modelOn(int id) const {
        sb::GameObject* card = cards.at(id).get();
        return card && card->childCount() > 0 ? card->child(0) : nullptr;
    }
    // Shows `seen`, waits until the scanner's server calls for it are answered.
    void show(std::vector<int> seen, int settle = 20) {
        tracker->see(std::move(seen));
        frames(settle);
    }
    bool settleRequests(size_t unlocks, size_t days) {
        // The counts are totals since the test began, so a caller adds what it expects to what was
        // there before. The record save is not counted, because a failed unlock leaves it out;
        // waiting for no request in flight covers it.
        return runUntil([&] { return server.posts(20001).size() >= unlocks && server.posts(20008).size() >= days && web->inFlight() == 0; });
    }

    game::_Assetbundle* hub = nullptr;
    ScriptedTracker* tracker = nullptr;
    ScriptedCamera* camera = nullptr;
    ImageTrackerSample* scanner = nullptr;
    std::map<int, sb::Ref<sb::GameObject>> cards;
    sb::Ref<sb::GameObject> notification, warning, loading;
    sb::Ref<sb::UiLabel> guide;
};

TEST_F(Scanner, OpensForTheChosenKindOnly) {
    struct Case {
        std::optional<int> selected;
        int kind;
        const char* guideText;
    };
    // The first row leaves the choice unset and must behave like 0. All rows run in one world, so
    // each also shows that the scanner can be opened again after the last one closed.
    const Case cases[] = {{std::nullopt, 0, "Scan Character Sticker"},
                          {0, 0, "Scan Character Sticker"},
                          {1, 1, "Scan Gadget Sticker"},
                          {2, 2, "Scan Side Character Sticker"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (tracker) tracker->added.clear();
        log.clear();
        openScanner(c.selected);
        EXPECT_EQ(static_cast<int>(scanner->currentTypeSelection), c.kind);
        EXPECT_EQ(guide->text, c.guideText);
        // The choice is used up on opening. Left in place, it would decide the kind the next time
        // the scanner opened without one.
        EXPECT_FALSE(world->settings().hasKey(game::SettingsKeys::MarkerSelected));
        EXPECT_TRUE(warning->activeSelf());
        EXPECT_TRUE(log.contains("GET DATA IMAGETRACKABLE"));
        EXPECT_TRUE(log.contains("We have all the permissions!"));
        // Cards of the other two kinds are destroyed, not just hidden, so their references turn
        // false and only the chosen kind reaches the tracker.
        for (int kind = 0; kind < 3; ++kind)
            for (int id : kCards[kind]) EXPECT_EQ(bool(cards[id]), kind == c.kind) << id;
        ASSERT_EQ(tracker->added.size(), kCards[c.kind].size());
        EXPECT_EQ(tracker->added[0].dataFile, fs::path("/cards/cards.trk"));
        EXPECT_EQ(tracker->added[0].id, kCards[c.kind][0]);
        EXPECT_TRUE(tracker->running);
        EXPECT_TRUE(camera->isOpen());
        ASSERT_TRUE(scanner);
        scanner->MoveMainMenu();
        frames(1);
        EXPECT_FALSE(tracker->running) << "the scene's end stops the tracker";
        EXPECT_EQ(tracker->added.size(), 0u);
        EXPECT_FALSE(camera->isOpen());
    }
}

TEST_F(Scanner, ANewGadgetCardIsReportedAndSavedAndItsPairIsRefusedTheSameDay) {
    openScanner(1);
    show({122});
    ASSERT_TRUE(settleRequests(1, 1));
    // The answers are in; these frames let the scanner act on them before the log and the
    // notification are checked.
    frames(2);
    ASSERT_EQ(server.posts(20001).size(), 1u);
    EXPECT_EQ(server.posts(20001)[0].field("marker_id"), "122");
    EXPECT_EQ(server.posts(70002).size(), 1u);
    EXPECT_TRUE(log.contains("DETECTED MARKER NAME = GrowBeam with id 122"));
    EXPECT_TRUE(log.contains("SUCCESS UNLOCK MARKER"));
    EXPECT_TRUE(log.contains("SUCCESS SAVE DAILYMISSION"));
    EXPECT_EQ(notificationText(), "New Marker Unlocked!! GrowBeam");
    // Card 122 is slot 122 - 120 = 2, and its daily key happens to be 2 as well.
    EXPECT_EQ(hub->playerData.Collections->Tools[2], 1);
    EXPECT_EQ(hub->missionDetail->scanDailyToolsnSide, (std::vector<int32_t>{2}));
    ASSERT_NE(modelOn(122), nullptr);
    EXPECT_EQ(modelOn(122)->name(), "GrowBeam(Clone)");
    // The half turn about the vertical makes the model face the card's bottom edge.
    EXPECT_NEAR(modelOn(122)->transform().localEulerAngles().y, 180, 0.01);

    show({});
    EXPECT_EQ(notificationText(), "") << "an empty view hides the notification";
    show({123});
    EXPECT_TRUE(log.contains("TOOLS ID 2 already scanned! Only 1 tools scan per day"));
    // Card 123 is a GrowBeam too and shares key 2 with 122, so it is refused although its own slot
    // is still empty.
    EXPECT_EQ(notificationText(), "Already scan GrowBeam card");
    EXPECT_EQ(hub->playerData.Collections->Tools[3], 0);
    EXPECT_EQ(server.posts(20001).size(), 1u) << "nothing new to report";
}

TEST_F(Scanner, AServerFailureKeepsTheCardAndStillSavesTheDay) {
    struct Case {
        int unlock, day;
        bool recordSaved;
        const char* dayLine;
    };
    // First the unlock fails: the progress record is not sent, but the day is saved all the same.
    // Then the unlock works and the day's save fails, which must not affect the record.
    const Case cases[] = {{500, 201, false, "SUCCESS SAVE DAILYMISSION"}, {200, 500, true, "ERROR WHEN SAVE DAILY MISSION!"}};
    int card = 0;
    openScanner(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlock);
        // Each case takes a card of its own, 0 and then 19, because a collected character card is
        // not reported a second time.
        const int id = kCards[0][static_cast<size_t>(card++)];
        server.reply(20001, c.unlock, "{}");
        server.reply(20008, c.day, "{}");
        // Requests pile up over both cases, so the checks compare with the counts taken here.
        const size_t unlocks = server.posts(20001).size(), saves = server.posts(70002).size(), days = server.posts(20008).size();
        log.clear();
        show({id});
        ASSERT_TRUE(settleRequests(unlocks + 1, days + 1));
        frames(2);
        EXPECT_EQ(hub->playerData.Collections->Character[static_cast<size_t>(id)], 1) << "the slot stays set";
        EXPECT_EQ(server.posts(70002).size() - saves, c.recordSaved ? 1u : 0u);
        EXPECT_EQ(log.contains("SUCCESS UNLOCK MARKER"), c.recordSaved);
        // The notification depends on the unlock alone: it appears in the second case although
        // saving the day failed.
        EXPECT_EQ(notificationText().empty(), !c.recordSaved) << notificationText();
        EXPECT_TRUE(log.contains(c.dayLine));
        // The empty view readies the scanner for another card. Without it the next card would only
        // move the content, and no request would follow.
        show({});
    }
}

TEST_F(Scanner, ACardLostAndFoundAgainIsHandledAgainWithANewModel) {
    openScanner(0);
    show({0});
    ASSERT_TRUE(settleRequests(1, 1));
    // A reference that turns false when its object is destroyed, so it can show below that the
    // model is gone and not just hidden.
    sb::Ref<sb::GameObject> first = modelOn(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "M_Takumo(Clone)");
    EXPECT_EQ(scanner->spawnedObject.get(), first.get());

    show({});
    EXPECT_FALSE(first) << "an empty view releases the model";
    EXPECT_FALSE(scanner->onceTrigger);
    EXPECT_TRUE(log.contains("RELEASE"));

    show({0});
    // The log is not cleared in between, so two lines mean that the card was handled once per
    // appearance.
    EXPECT_EQ(log.count("DETECTED MARKER NAME = Takumo with id 0"), 2u);
    ASSERT_NE(modelOn(0), nullptr);
    EXPECT_EQ(server.posts(20001).size(), 1u) << "a collected character card is not reported again";
    EXPECT_EQ((*hub->playerData.UserCharacter)[0].TotalScanned, 1);
}

TEST_F(Scanner, SwitchingCardsWithoutAnEmptyFrameOnlyMovesTheContent) {
    openScanner(0);
    show({0});
    ASSERT_TRUE(settleRequests(1, 1));
    auto* shownCard = cards[0]->getComponent<game::CardTrackable>();
    EXPECT_TRUE(shownCard->contentShown());
    EXPECT_TRUE(modelOn(0)->child(0)->getComponent<sb::MeshRenderer>()->enabled());
    // The model's feet (its origin) are on the card's face at its centre; it stands
    // up out of the card and faces the card's bottom edge, where the child holds it.
    const sb::Transform& model = modelOn(0)->transform();
    const sb::Transform& card = cards[0]->transform();
    EXPECT_NEAR(glm::distance(model.position(), card.position()), 0, 1e-5);
    EXPECT_NEAR(glm::distance(model.up(), card.up()), 0, 1e-4);
    // The opposite directions come from the half turn the model gets when it is placed.
    EXPECT_NEAR(glm::distance(model.forward(), -card.forward()), 0, 1e-4);

    // The scanner handles one card until it sees an empty view. Card 0 has used that up, so 19
    // gets the tracker's pose but no model, no rules and no request.
    show({19});  // the next card, no empty frame between
    auto* next = cards[19]->getComponent<game::CardTrackable>();
    EXPECT_TRUE(next->contentShown());
    EXPECT_FALSE(shownCard->contentShown());
    EXPECT_FALSE(modelOn(0)->child(0)->getComponent<sb::MeshRenderer>()->enabled()) << "the hidden card's model is hidden";
    EXPECT_EQ(modelOn(19), nullptr) << "no model is placed for it";
    EXPECT_EQ(log.count("DETECTED MARKER NAME = Takumo with id 19"), 0u);
    EXPECT_EQ(hub->playerData.Collections->Character[19], 0) << "its rules do not run";

    show({20, 19});  // two in view: the one read last is shown
    EXPECT_TRUE(next->contentShown());
    EXPECT_FALSE(cards[20]->getComponent<game::CardTrackable>()->contentShown());
    // A card facing the camera upright, 0.3 m away (one unit per metre here): a model
    // on it stands out towards the camera, its forward along the card's top edge.
    const sb::Transform& placed = cards[19]->transform();
    // Ahead of the camera is +z in the world, so the up direction checked next, towards the
    // camera, is -z.
    EXPECT_NEAR(placed.position().z, 0.3, 1e-4);
    EXPECT_NEAR(glm::distance(placed.up(), glm::vec3(0, 0, -1)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(placed.forward(), glm::vec3(0, 1, 0)), 0, 1e-4);
    // The third axis shows that the pose is not mirrored: up x forward, (0, 0, -1) x (0, 1, 0),
    // gives (1, 0, 0).
    EXPECT_NEAR(glm::distance(placed.right(), glm::vec3(1, 0, 0)), 0, 1e-4);
}

TEST_F(Scanner, WithoutACameraThePlayerIsToldWhy) {
    struct Case {
        const char* what;
        Devices devices;
        // Null means the scanner works as usual and shows no message. That is so when only storage
        // is refused: the log reports a missing permission, yet the camera opens.
        const char* text;
        const char* permissionLine;
    };
    const Case cases[] = {
        {"camera refused", {true, true, "", {ImageTrackerSample::kCameraPermission}},
         ImageTrackerSample::kCameraRefusedText, "Some permission(s) are not granted..."},
        {"storage refused only", {true, true, "", {ImageTrackerSample::kStoragePermission}}, nullptr,
         "Some permission(s) are not granted..."},
        {"no camera attached", {true, true, "no camera at index 0: connect one", {}}, ImageTrackerSample::kNoCameraText,
         "We have all the permissions!"},
        {"the desktop finds no camera", {true, true, "", {}, false}, ImageTrackerSample::kCameraRefusedText,
         "Some permission(s) are not granted..."},
        {"no camera device", {true, false, "", {}}, ImageTrackerSample::kNoCameraText, "We have all the permissions!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world has none of the base fixture's parts, so the web client and settings are
        // added again by hand. Each case has its own settings file, so nothing stored by one
        // reaches the next.
        world = std::make_unique<sb::World>();  // fresh devices for each case
        web = &world->addSubsystem<sb::WebClient>();
        world->setSettings(std::make_unique<sb::StoredSettings>(folder / (std::string(c.what) + ".json")));
        // Both pointers led into the old world. They must also be null for openScanner() to add
        // this case's devices.
        tracker = nullptr;
        camera = nullptr;
        // Called again by hand to boot the hub and download the models in the new world; it also
        // renews `hub`.
        SetUp();
        log.clear();
        openScanner(0, c.devices);
        EXPECT_TRUE(log.contains(c.permissionLine));
        EXPECT_EQ(notificationText(), c.text ? c.text : "");
        EXPECT_EQ(tracker->running, c.text == nullptr);
        // The pointer stays null in the case that adds no camera device.
        if (camera) { EXPECT_EQ(camera->isOpen(), c.text == nullptr); }
    }
}

TEST_F(Scanner, TheLoadingOverlayStaysSevenSecondsThenCloses) {
    openScanner(0);
    EXPECT_TRUE(loading->activeSelf());
    // With the three frames of openScanner() this is 363 frames, or 6.05 s, still short of the
    // seven seconds.
    frames(60 * 6);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_FALSE(scanner->completeLoadMarker);
    // Now 543 frames, or 9.05 s, which leaves room for the seven seconds and the one-second
    // "Close" clip.
    frames(60 * 3);
    EXPECT_TRUE(scanner->completeLoadMarker);
    EXPECT_FALSE(loading->activeSelf());
    const float stopped = scanner->timer;
    EXPECT_GE(stopped, 7.0f);
    frames(30);
    EXPECT_EQ(scanner->timer, stopped) << "the timer stops once the overlay finished";
}

TEST_F(Scanner, WithoutTheHubTheScannerGoesThroughTheBoot) {
    game::_Assetbundle::Instance->gameObject().setActive(false);
    world->destroy(&hub->gameObject());
    // The frame lets the destruction take effect. From here on `hub` points to a destroyed
    // component and must not be used.
    frames(1);
    ASSERT_FALSE(game::_Assetbundle::Instance);
    // The boot scene is replaced by one without a hub, and its marker object proves that the
    // scanner went there.
    world->registerScene(0, "Boot", [](sb::World& w) { w.createObject("BootMarker"); });
    // openScanner() cannot be used here: it expects a scanner in the scene after loading, and this
    // one has already left for the boot.
    addDevices();
    ASSERT_TRUE(world->loadScene(3));
    frames(2);
    EXPECT_TRUE(log.contains("ERROR NO ASSETBUNDLE DATA NEED TO RELOAD SCENE PRELOAD"));
    // The name of the scene that was left is stored before the change, so it is still known once
    // the scan scene has gone.
    EXPECT_EQ(world->settings().getString(game::SettingsKeys::PreloadScene), "Scan");
    EXPECT_NE(world->find("BootMarker"), nullptr);
    EXPECT_FALSE(tracker->running);
}

}  // namespace
