/*
 * Builds a small game around the run manager so that tests can drive it frame by frame. The suite
 * builds prefabs into a content folder once and serves them over a local HTTP server; each test
 * then gets its own world, settings and cache, boots the hub and downloads that content. A test
 * stores a loadout, loads the run scene and steps time through frames() or runUntil(). The scene
 * builder refills the fixture's pointers at every load, so pointers kept from an earlier load must
 * not be used.
 */
#include "tests/game/run/RunFixture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/core/StoredSettings.h"
#include "engine/render/RenderResources.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/world/ForTagoOnly.h"
#include "tests/support/ContentSteps.h"
#include "tests/support/TestHttpServer.h"

namespace runtest {

namespace fs = std::filesystem;

namespace {

// Set once the build has succeeded. Its parent folder holds the sources too, and that is what gets
// removed at the end.
fs::path g_content;                                 // the built content folder, shared by the tests
std::unique_ptr<sb::test::TestHttpServer> g_server;  // serves it

// Creates missing folders and replaces an existing file. The temporary stream closes at the end of
// its statement, so the text is on disk before the content build reads it.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A piece like the real ones as far as the run manager looks: the mover with two
// hidden start markers, one layout with its pickup spot, and the ground renderer
// on the first child, whose z size is the piece length.
std::string piecePrefab(const std::string& key, float length) {
    // The ground is centred at half the length and scaled to the full length, so a length of 30
    // gives position 15 and scale 30. The piece thus starts at its own origin and reaches forward
    // from there.
    const std::string half = std::to_string(length / 2), full = std::to_string(length);
    return R"({"name": ")" + key + R"(",
  "components": [
    {"type": "PlatformMoving", "fields": {
      "allAreaType": [{"path": "Layout0"}], "allCoinArea": [],
      "startingPoint": [{"path": "StartPoint0"}, {"path": "StartPoint1"}],
      "spawnToolsArea": [{"path": "ToolSpot0"}]}},
    {"type": "PickupProbe"}],
  "children": [
    {"name": "Ground", "tag": "Ground", "transform": {"position": [0, -0.5, )" + half + R"(], "scale": [12, 1, )" + full + R"(]},
     "components": [{"type": "MeshRenderer", "fields": {"mesh": "Cube"}}]},
    {"name": "Layout0"},
    {"name": "ToolSpot0", "tag": "Tools", "components": [{"type": "ForTagoOnly", "fields": {"id": 999}}]},
    {"name": "StartPoint0", "active": false},
    {"name": "StartPoint1", "active": false}]})";
}

}  // namespace

void RunFixture::SetUpTestSuite() {
    // The process id keeps test programs running at the same time apart; the removal below clears
    // what an earlier process with the same id may have left.
    const fs::path base = fs::temp_directory_path() / ("sb-run-content-" + std::to_string(::getpid()));
    fs::remove_all(base);
    const fs::path src = base / "src";
    // The position in this list is the character id that storeLoadout takes, so the order must
    // stay.
    const char* characters[] = {"Takumo", "Koruma", "Merisa", "Bronto", "Fizzel", "Pirika"};
    for (const char* c : characters)
        writeFile(src / "packs/run" / (std::string("PLY_") + c + ".prefab"),
                  std::string(R"({"name": "PLY_)") + c +
                      R"(", "tag": "Player", "layer": 8, "components": [{"type": "CharacterProbe"},)"
                      R"( {"type": "Rigidbody"}]})");
    writeFile(src / "packs/run/e_Run.prefab", R"({"name": "e_Run"})");
    const char* eras[] = {"PreHistoricalArea", "FutureArea", "NowEra"};
    // The eras run in area id order and kPieceLength is indexed the same way. The lengths differ
    // by era only through that table.
    for (int i = 0; i < 3; ++i) writeFile(src / "packs/run" / (std::string(eras[i]) + ".prefab"), piecePrefab(eras[i], kPieceLength[i]));
    for (const char* gadget : {"ClockBeam", "SteamSuit"})
        writeFile(src / "packs/run" / (std::string(gadget) + ".prefab"), std::string(R"({"name": ")") + gadget + "\"}");
    auto built = sb::buildContent(src, base / "out");
    ASSERT_TRUE(built) << built.error().message;
    g_content = base / "out";

    g_server = std::make_unique<sb::test::TestHttpServer>();
    g_server->serveFolder("/content", g_content);
    g_server->start();
}

void RunFixture::TearDownTestSuite() {
    // The server goes first, since it serves files from the folder that is deleted next.
    g_server.reset();
    fs::remove_all(g_content.parent_path());
}

namespace {
// Steps the world in kFrame until the result is there, so waiting advances game time by the same
// steps as frames().
template <class T>
sb::Result<T> await(sb::World& world, sb::Async<T> a) {
    return sb::test::await(world, std::move(a), kFrame);
}

sb::UiLabel* label(sb::World& w, sb::GameObject* parent, const char* name) {
    return w.createObject(name, parent)->addComponent<sb::UiLabel>();
}
}  // namespace

// The order matters: settings and subsystems come before the scenes, the boot scene creates the
// hub, and only then can the downloaded locations be entered in it.
void RunFixture::SetUp() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests: "Test/Case"
    // Every test has its own folder, so neither settings nor cached downloads pass from one to the
    // next.
    root = fs::temp_directory_path() / ("sb-run-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root);
    fs::create_directories(root);

    world = std::make_unique<sb::World>();
    // A fixed seed makes the random choices of a run repeat from one execution to the next.
    world->random().seed(7);
    world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
    sb::UiSystem::install(*world);
    auto& web = world->addSubsystem<sb::WebClient>();
    auto& content = world->addSubsystem<sb::ContentSystem>(*world, web, sb::ContentSettings{g_server->url("/content"), root / "cache"});

    // The folder "Materials" holds two materials; one elsewhere must not bend.
    auto& resources = sb::renderResources(*world);
    // Registered under the name the manager declares. Tests compare shader pointers, so they need
    // this very object and not an equal one.
    curveShader = std::make_shared<sb::Shader>(game::NewGameManager::kCurveShader);
    resources.addShader(curveShader);
    trackMaterial = std::make_shared<sb::Material>(nullptr, "Track");
    trackMaterial->setFloat("_Curve_Z", 0.5f);  // left over: the run flattens it
    propMaterial = std::make_shared<sb::Material>(nullptr, "Rock");
    resources.addMaterial("Materials/Track", trackMaterial);
    resources.addMaterial("Materials/Props/Rock", propMaterial);
    resources.addMaterial("Sky/Dome", std::make_shared<sb::Material>(nullptr, "Dome"));

    world->registerScene(0, "Boot", [](sb::World& w) { w.createObject("Hub")->addComponent<game::_Assetbundle>(); });
    world->registerScene(1, "MainMenu", [](sb::World&) {});
    world->registerScene(3, "Results", [](sb::World&) {});
    // Runs at each load of the scene, several times in tests that loop over cases. It captures the
    // fixture and overwrites its pointers, so the fixture must outlive the world's use of it.
    world->registerScene(2, "MainGameScene", [this](sb::World& w) {
        sb::GameObject* hud = w.createObject("HUD");
        auto* health = w.createObject("Health", hud)->addComponent<sb::UiProgressBar>();
        auto* distance = label(w, hud, "Distance");
        auto* score = label(w, hud, "Score");
        auto* best = label(w, hud, "Best");
        auto* coins = label(w, hud, "Coins");
        choicePanel = w.createObject("ChoicePanel", hud);
        auto* grid = choicePanel->addComponent<sb::UiGrid>();
        // Without this a second load would append to the old entries and leave six, the first
        // three pointing into a scene that is gone.
        choiceButtons.clear();
        std::vector<sb::Ref<sb::UiButton>> buttons;
        for (int i = 0; i < 3; ++i) {
            sb::GameObject* b = w.createObject("Choice" + std::to_string(i), choicePanel);
            buttons.emplace_back(b->addComponent<sb::UiButton>());
            b->addComponent<game::ForTagoOnly>();
            label(w, b, "Label");
            b->setActive(false);
            choiceButtons.push_back(b);
        }
        choicePanel->setActive(false);
        // Stays active, unlike the pause and choice panels, so a test that finds it hidden knows
        // that the run closed it.
        tutorialPanel = w.createObject("Tutorial", hud);
        pausePanel = w.createObject("PausePanel", hud);
        pausePanel->setActive(false);
        flyButton = w.createObject("FlyButton", hud)->addComponent<sb::UiButton>();
        cooldownOverlay = w.createObject("Cooldown", &flyButton->gameObject())
                              ->addComponent<sb::UiSprite>();
        cooldownLabel = label(w, &cooldownOverlay->gameObject(), "CooldownText");
        flySlider = w.createObject("FlyTime", hud)->addComponent<sb::UiProgressBar>();
        flySlider->gameObject().setActive(false);
        stick = w.createObject("Stick", hud);
        stick->setActive(false);

        mainRig = w.createObject("MainRig");
        mainRig->transform().setLocalPosition({0, 6, -9});
        auto* cam = mainRig->addComponent<sb::VirtualCamera>();
        flyRig = w.createObject("FlyRig");
        auto* flyCam = flyRig->addComponent<sb::VirtualCamera>();
        sb::GameObject* takeOff = w.createObject("TakeOffRig");
        w.createObject("TakeOffCamera", takeOff);
        takeOffTimeline = w.createObject("TakeOffTimeline")->addComponent<sb::TimelinePlayer>();
        takeOffTimeline->setDuration(7.5);
        sb::GameObject* introObject = w.createObject("IntroTimeline");
        intro = introObject->addComponent<sb::TimelinePlayer>();
        intro->setDuration(8);
        introCamera = w.createObject("IntroCamera");
        fade = w.createObject("Fade")->addComponent<sb::AnimationPlayer>();
        // With automatic playing off, isPlaying("FadeIn") is true only when the game has started
        // the clip.
        fade->setPlayAutomatically(false);
        fade->addClip(sb::AnimationClip{"FadeIn", 1.0f});
        fade->addClip(sb::AnimationClip{"Fadeout", 1.0f});

        sb::GameObject* managerObject = w.createObject("GameManager");
        ui = managerObject->addComponent<game::UIManagerGame>();
        ui->_healtpoint = health;
        ui->distancePlayer = distance;
        ui->totalScore = score;
        ui->highScore = best;
        ui->coinUi = coins;
        ui->panelToolsSelection = choicePanel;
        ui->buttonChoices = buttons;
        ui->grid = grid;
        ui->panelTutorial = tutorialPanel;
        tools = managerObject->addComponent<game::ToolsAndPoweup>();
        gm = managerObject->addComponent<game::NewGameManager>();
        gm->movingSpeed = 14;
        gm->maxSpeed = 30;
        // startRun waits for this number of pieces, and tests compare with a literal 5; a change
        // here has to be made there too.
        gm->maxSpawnPlatform = 5;
        gm->cam = cam;
        gm->cameraFlymode = flyCam;
        gm->parentFlyCamera = takeOff;
        gm->timeLineStart = intro;
        gm->fadeFlyAnimation = fade;
        gm->pausePanel = pausePanel;
        gm->buttonFly = flyButton;
        gm->textCooldown = cooldownLabel;
        gm->gmbarCooldown = cooldownOverlay;
        gm->timerFlySlider = flySlider;
        gm->joystick = stick;
        gm->flyTimeline = takeOffTimeline;
        managerObject->addComponent<game::TimelinerController>()->cameraIntro = introCamera;
    });

    ASSERT_TRUE(world->loadSceneNow(0));
    hub = game::_Assetbundle::Instance.get();
    ASSERT_NE(hub, nullptr);
    frames(3);  // the hub's sign-in ends at once here (no sign-in platform)
    // Gives each character a different health, so a test can tell whose value was handed over:
    // index 0 has 100, index 3 has 130.
    for (size_t i = 0; i < hub->playerData.UserCharacter->size(); ++i)
        (*hub->playerData.UserCharacter)[i].HealthPoint = 100.0f + 10.0f * static_cast<float>(i);

    std::vector<sb::ContentLocation> locations;
    // An assertion that fails inside the helper leaves only the helper; the macro makes it end
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(sb::test::downloadContent(*world, content, locations, kFrame));
    for (const auto& l : locations) hub->spawnAble.emplace(l.key, l);
    // Drops the messages of boot and download, so log checks see what the test itself caused.
    log.clear();
}

// The world's settings file and content cache lie under root, so the world has to be gone before
// the folder is deleted.
void RunFixture::TearDown() {
    world.reset();
    fs::remove_all(root);
}

// Must come before loadRun, since the manager reads the key at the start of the run. Ids are not
// checked here, which lets tests store a character or area that does not exist.
void RunFixture::storeLoadout(int character, int area, std::vector<int> gadgets) {
    game::PlayerSelectionDetail detail;
    detail.character_Id = character;
    detail.selectionArea = area;
    detail.selection_tools = std::move(gadgets);
    world->settings().setString(game::SettingsKeys::GameStartData, game::toJson(detail));
}

// The load is carried out by the frame that follows, and the check shows that the builder ran. On
// return the manager is there, but the track may still be loading.
void RunFixture::loadRun() {
    ASSERT_TRUE(world->loadScene(2));
    frames(1);
    ASSERT_NE(gm, nullptr);
}

// A timeout passes silently, as the result of runUntil is dropped. Tests that need the track or
// the character must check for them.
void RunFixture::startRun(double maxSeconds) {
    loadRun();
    runUntil([this] { return static_cast<int>(pieces().size()) == gm->maxSpawnPlatform; }, maxSeconds);
}

// The pause is real time and does not count as game time: n frames advance the world by n x
// kFrame, however long they take.
void RunFixture::frames(int n) {
    // Content completes on worker threads: give them a moment between frames.
    for (int i = 0; i < n; ++i) {
        world->frame(kFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// The limit is game time; at 0.02 s a frame, one second is about 50 frames. The condition is
// tested before the first frame, so one already met costs no time, and once more after the last.
bool RunFixture::runUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += kFrame) {
        if (done()) return true;
        frames(1);
    }
    return done();
}

// Finds pieces by the probe that each prefab carries and sorts them along z, so front() is the
// rearmost piece whatever order the search returns.
std::vector<sb::GameObject*> RunFixture::pieces() const {
    std::vector<sb::GameObject*> out;
    for (auto* probe : world->findObjectsOfType<PickupProbe>()) out.push_back(&probe->gameObject());
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->transform().position().z < b->transform().position().z; });
    return out;
}

// Asks over the bus for one more piece and waits until exactly one has been added. Returns null
// when it does not appear in time, otherwise the piece the manager holds as its last.
sb::GameObject* RunFixture::streamOnePiece() {
    const size_t before = pieces().size();
    game::ReNotificationExtensions::PostNotification(nullptr, game::ReMessageCenter::MG_DESTROYANDSPAWN);
    if (!runUntil([&] { return pieces().size() == before + 1; })) return nullptr;
    return gm->lastPosition.get();
}

// Enters GameStart directly, without waiting for the intro or the tutorial. Called right after
// loadRun, it can come before the start sequence is done.
void RunFixture::beginRunning() {
    game::ReNotificationExtensions::PostNotification(nullptr, game::ReMessageCenter::MG_CHANGEGAMESTATE,
                                                     game::MainGameState::GameStart);
}

}  // namespace runtest
