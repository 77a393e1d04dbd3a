// The boot scene end to end, headless, against the real game server on 127.0.0.1:
// sign-in through the identity service, user look-up and registration, the save,
// the day's data, the content download (through a relay that can fail requests)
// and the move to the next scene. Each start is a fresh World on the same folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextInput.h"
#include "engine/web/WebClient.h"
#include "game/app/StartUp.h"
#include "game/app/_Assetbundle.h"
#include "game/core/BackKeyHandler.h"
#include "game/core/SoundManager.h"
#include "game/data/SettingsKeys.h"
#include "game/scenes/GameScenes.h"
#include "platform/signin/DesktopSignIn.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using game::_Assetbundle;
using server::test::ServerHarness;

// addAccount() stores accounts under this password and start() sends it unless told otherwise, so
// a test fails the sign-in by passing another one.
const char* kPassword = "password-123";

// Set once in SetUpTestSuite() and read each time a harness is configured. It is a global because
// serveContent() is a plain function and can capture nothing.
fs::path g_contentOut;  // the built fixture content, served by the server
void serveContent(server::ServerConfig& c) { c.contentDir = g_contentOut.string(); }

// The folders are made first because a file stream does not create them. The temporary stream is
// closed at the end of its statement, so the text is on disk before the content is built.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

class BootFlow : public ::testing::Test {
protected:
    // Runs once for the whole suite; the tests share the built result. Its four prefabs are where
    // the later numbers come from: 4 spawnable assets, "TOTAL ASSET COUNT = 4" and loading steps
    // of 1/4.
    static void SetUpTestSuite() {
        fs::path src = server::test::makeTempDir("sunbun-boot-content");
        // Two packs, so a download can fail half way; two assets share a name.
        writeFile(src / "packs/areas/FutureArea.prefab", R"({"name": "FutureArea", "children": [{"name": "Ground"}]})");
        writeFile(src / "packs/areas/NowEra.prefab", R"({"name": "NowEra"})");
        writeFile(src / "packs/items/YellowCoin.prefab", R"({"name": "YellowCoin"})");
        writeFile(src / "packs/items/Magnet.prefab", R"({"name": "Magnet"})");
        g_contentOut = src / "out";
        auto built = sb::buildContent(src, g_contentOut);
        ASSERT_TRUE(built) << built.error().message;
    }

    // The harness comes first because the relay's handlers forward to its port, and both handlers
    // are in place before the relay starts to listen.
    void SetUp() override {
        harness = std::make_unique<ServerHarness>(server::test::Backend::Sqlite, &serveContent);
        ASSERT_TRUE(harness->started());
        // Holds the settings file and the downloaded content. It stays the same for every start()
        // within one test, which is how a later start finds what an earlier one left; TearDown()
        // deletes it.
        root = server::test::makeTempDir("sunbun-boot");
        // The relay in front of the server: API and content pass through, unless a
        // test asks it to fail them.
        relay.server().Post("/koruma/API/", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the relay's own threads while the test thread changes the switches
            // and reads the counters, hence the atomics and the mutex around the map.
            const std::string cid = req.get_param_value("cid");
            // Counted before any chosen failure is applied, so a name check that the relay itself
            // answers with an error counts too.
            if (cid == "10002") ++nameChecks;
            // takeFailure() gives 0 for "no failure planned", so one expression both tests for a
            // failure and keeps its status.
            if (const int status = takeFailure(cid)) {
                res.status = status;
                res.set_content(R"({"code":)" + std::to_string(status) + R"(,"message":"chosen failure"})",
                                "application/json");
                ++failedPosts;
                return;
            }
            // The record switch stays on until the test clears it, while the other two are
            // budgets. With failNameChecks = 1 the first check sees 1, lowers it to 0 and fails;
            // the next sees 0, stops at the first comparison and passes. That comparison also
            // keeps a spent budget from sinking below zero.
            if ((failLoadRecord && cid == "70003") || (cid == "10002" && failNameChecks > 0 && failNameChecks-- > 0) ||
                (cid == "10001" && failSignups > 0 && failSignups-- > 0)) {
                res.status = 500;
                res.set_content(R"({"code":500,"message":"storage failure"})", "application/json");
                ++failedPosts;
                return;
            }
            // The form is rebuilt from the parsed parameters and sent on with a client made for
            // this request, so handlers running at the same time share no connection.
            httplib::Client c("127.0.0.1", harness->port());
            httplib::Params form;
            for (const auto& [k, v] : req.params) form.emplace(k, v);
            auto r = c.Post("/koruma/API/", form);
            // A 502 tells an unreachable server apart from the failures chosen by a test; it is
            // not counted in failedPosts.
            if (!r) return void(res.status = 502);
            res.status = r->status;
            res.set_content(r->body, "application/json");
        });
        relay.server().Get(R"(/content/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // The first pack request passes whatever the budget, so a download breaks after it has
            // begun. With packFailures = 2, pack request 1 passes, 2 and 3 get 503, and 4 passes
            // again. Requests for other content files are neither counted nor failed.
            if (req.path.ends_with(".pack") && packRequests++ >= 1 && packFailures > 0) {
                --packFailures;
                res.status = 503;  // the content server is gone for this request
                return;
            }
            httplib::Client c("127.0.0.1", harness->port());
            auto r = c.Get(req.path);
            if (!r) return void(res.status = 502);
            res.status = r->status;
            res.set_content(r->body, "application/octet-stream");
        });
        relay.start();
    }

    // The order matters: the World goes first because it sends requests to the relay, then the
    // relay because its handlers use the harness, then the harness. The folder is removed last,
    // when its users are gone, and the error code keeps a failed removal from throwing.
    void TearDown() override {
        world.reset();
        relay.stop();
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Makes an account that can sign in but has no game user, which is what leads the boot to the
    // name entry. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    std::string addAccount(const std::string& email) {
        auto added = harness->server().api().addAccount(email, kPassword);
        EXPECT_TRUE(added.ok());
        return email;
    }

    // The next `times` posts of command `cid` are answered `status` by the relay.
    void failCommand(const std::string& cid, int status, int times = 1) {
        std::lock_guard lock(failMutex);
        // Replaces whatever was still planned for this command; the counts do not add up.
        failing[cid] = {status, times};
    }
    // Uses up one planned failure. After failCommand("10003", 500) the first call for that command
    // gives 500 and the second gives 0, since the spent entry stays in the map with a count of 0.
    int takeFailure(const std::string& cid) {
        std::lock_guard lock(failMutex);
        auto it = failing.find(cid);
        if (it == failing.end() || it->second.second <= 0) return 0;
        --it->second.second;
        return it->second.first;
    }

    // A fresh program start: World, services, scenes, boot scene loaded.
    void start(const std::string& email, std::string password = kPassword, bool identity = true) {
        // The old World is destroyed before the next one is built, so two of them never use the
        // same settings file and content folder at once.
        world.reset();
        game::BackKeyHandler::ResetForNewWorld();  // as a program does for a World of its own
        world = std::make_unique<sb::World>();
        world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        // Added first because both the content system and the sign-in are handed this client.
        auto& web = world->addSubsystem<sb::WebClient>();
        world->addSubsystem<sb::ContentSystem>(*world, web,
                                               sb::ContentSettings{relay.url("/content"), root / "content"});
        sb::platform::DesktopSignInSettings signIn;
        // Sign-in talks to the harness directly, not through the relay, so failures planned for
        // the relay cannot disturb it.
        signIn.identityUrl = identity ? "http://127.0.0.1:" + std::to_string(harness->port()) : "";
        signIn.email = email;
        signIn.password = std::move(password);
        world->addSubsystem<sb::platform::DesktopSignIn>(web, signIn);
        sb::UiSystem::install(*world);
        game::GameContext context;
        // The API address here and the content address above both lead to the relay, which is what
        // lets a test fail single commands or pack downloads.
        context.api.baseUrl = relay.url("/koruma/API/");
        context.api.apiKey = ServerHarness::kApiKey;
        context.api.appVersion = "1.0.0";
        context.api.timeoutSeconds = 5;
        context.dataFolder = SUNBUN_CONTENT_DIR;
        game::registerScenes(*world, context);
        // One object is enough for this scene, as the tests only look at which scene is active.
        world->registerScene(2, "MainGameScene", [](sb::World& w) { w.createObject("Run"); });
        ASSERT_TRUE(world->loadSceneNow(0));
    }

    // Frames of 1/60 s (with a short sleep so the servers answer) until `done`.
    bool runUntil(const std::function<bool()>& done, double maxGameSeconds = 30) {
        // The limit is in game time, not wall-clock time: 30 s is about 1800 frames of 1/60 s. The
        // condition is tested before the first frame and before the limit, so one that already
        // holds runs no frame at all.
        const double until = world->time().time + maxGameSeconds;
        while (!done()) {
            if (world->time().time > until) return false;
            world->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // Frames for about 0.2 s of wall-clock time: long enough for any request the boot
    // should not have sent to come back.
    void idle() {
        // 100 frames with 2 ms of sleep each give the 0.2 s; in game time the same loop covers
        // about 1.7 s, so short in-game delays run out as well.
        for (int i = 0; i < 100; ++i) {
            world->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool reachScene(const std::string& name) {
        return runUntil([&] { return world->activeScene().name() == name; });
    }
    // Looked up anew on each call because the active scene changes during a test. The name may be
    // a path, such as "NameEntryPanel/NameInput".
    sb::GameObject* panel(const char* name) { return world->activeScene().find(std::string("Canvas/") + name); }
    // Asks for the state in the hierarchy, so a child of a hidden panel counts as hidden, and so
    // does a panel the active scene does not have.
    bool shown(const char* name) {
        auto* p = panel(name);
        return p && p->activeInHierarchy();
    }
    // Gives an empty text when the pop-up or its label is missing, so that a comparison fails with
    // a readable message instead of a crash.
    std::string popupText() {
        auto* p = panel("ErrorPopup");
        auto* l = p ? p->getComponentInChildren<sb::UiLabel>(true) : nullptr;
        return l ? l->text : "";
    }
    // Fills the field and calls the confirm handler directly, without a simulated click. The boot
    // scene must be active, since the panel and the canvas are used without a null check.
    void typeName(const std::string& name) {
        auto* input = panel("NameEntryPanel/NameInput")->getComponent<sb::UiTextInput>();
        input->setText(name);
        world->activeScene().find("Canvas")->getComponent<game::StartUp>()->CheckUsernameButton(input);
    }
    // The texts in `expected` appear in the log in this order (others may lie between).
    static void expectInOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
        // Index of the next text to find, moved on only by a line that equals it whole. For
        // expected A, B the log A, X, B ends at 2 and passes; the log B, A ends at 1 and reports B
        // as missing. The bound is tested first so that lines after the last match do not read
        // past the end.
        size_t at = 0;
        for (const auto& line : log)
            if (at < expected.size() && line == expected[at]) ++at;
        EXPECT_EQ(at, expected.size()) << "missing from the log, in order: " << (at < expected.size() ? expected[at] : "");
    }
    // Signs in and asks the server directly, past the relay, so it shows what is really stored
    // even while the relay fails requests. In these tests 403 means the user has no save and 200
    // means there is one.
    int serverRecordStatus(const std::string& email) {
        server::test::Login login = harness->signIn(email);
        return harness->api(harness->keyForm(70003, login)).status;
    }

    std::unique_ptr<ServerHarness> harness;
    // Has to be stopped in TearDown(): the counters, mutex and map declared below it are used by
    // its handlers but are destroyed before it.
    sb::test::TestHttpServer relay;
    std::atomic<bool> failLoadRecord{false};
    std::atomic<int> failNameChecks{0};  // name checks (10002) still to answer 500
    std::atomic<int> failSignups{0};     // registrations (10001) still to answer 500
    // Counts API posts failed on purpose by either branch of the relay; tests wait on it to know
    // that a failure has been dealt out.
    std::atomic<int> failedPosts{0};
    std::atomic<int> nameChecks{0};  // name checks (10002) that reached the relay
    std::mutex failMutex;
    std::map<std::string, std::pair<int, int>> failing;  // cid -> status, posts left to fail
    // Runs on through all starts of one test, so only the very first pack request of the test is
    // exempt from failing.
    std::atomic<int> packRequests{0};
    std::atomic<int> packFailures{0};
    fs::path root;
    std::unique_ptr<sb::World> world;
};

// Follows one account through three states: no user, a user without a save, and a user with a
// save. Each start depends on what the one before left on the server and in the folder.
TEST_F(BootFlow, NewAccountRegistersThenLaterStartsCreateAndLoadTheSave) {
    harness->registerUser("Taken1");
    const std::string email = addAccount("newkid@example.com");
    sb::LogCapture log;
    start(email);
    ASSERT_TRUE(runUntil([&] { return shown("NameEntryPanel"); })) << "the name entry opens for a new account";
    EXPECT_FALSE(shown("NameEntryPanel/AlreadyUsed"));

    typeName("");
    world->frame(1.0 / 60);
    EXPECT_EQ(log.count("NAME = "), 0u) << "an empty name is ignored";

    // Differs from the registered name in its first letter's case only, so this also checks that
    // names are compared without regard to case.
    typeName("taken1");
    ASSERT_TRUE(runUntil([&] { return shown("NameEntryPanel/AlreadyUsed"); })) << "a taken name shows the notice";
    EXPECT_TRUE(shown("NameEntryPanel"));

    // The listener is attached before the name that starts the loading is typed, so no step of the
    // bar is missed.
    auto* bar = panel("LoadingPanel/LoadingBar")->getComponent<sb::UiProgressBar>();
    std::vector<float> barValues;
    bar->onChange.listen([&] { barValues.push_back(bar->value); });
    typeName("Bunny");
    double loadStart = 0;
    ASSERT_TRUE(runUntil([&] {
        // Zero stands for "not seen yet", so the time is taken once, on the first pass that finds
        // the line in the log.
        if (loadStart == 0 && log.contains("Start to Load Asset")) loadStart = world->time().time;
        return world->activeScene().name() == "MainMenu";
    }));
    // Four assets at 0.12 s make at least 0.48 s of game time between the first loading line and
    // the menu.
    EXPECT_GE(world->time().time - loadStart, 4 * 0.12) << "0.12 s per asset";
    ASSERT_GE(barValues.size(), 4u);
    // Only the last four values are compared, so bar changes from before the asset loading do not
    // matter. They are 1/4, 2/4, 3/4 and 4/4.
    EXPECT_THAT(std::vector<float>(barValues.end() - 4, barValues.end()), ::testing::ElementsAre(0.25f, 0.5f, 0.75f, 1.0f))
        << "the bar advances one asset at a time";
    expectInOrder(log.texts(), {"Success SIGN IN!.. ", "NO USER AVAILABLE, PROCESS CREATE NEW USER!", "NAME = taken1",
                                "NAME = Bunny", "NAME IS AVAILABLE", "yangpenting bisa", "SUCCESS LOAD DAILY!",
                                "DAILY NULL", "[SYSTEM CODE] START PREPARING CACHE SISTEM",
                                "[SYSTEM CODE] START INITIALIZE DATA BUNDLE", "UPDATE CATALOG DONE!",
                                "START DOWNLOADING ASSETBUNDLE!", "DOWNLOADED COMPLETED!", "Start to Load Asset",
                                "TOTAL ASSET COUNT = 4", "[SYSTEM CODE] LOAD DATA COMPLETED!",
                                "[SYSTEM CODE] NO ERROR PROCEED TO MAIN SCENE FOR DEBUG", "scene MainMenu"});
    const std::string token = world->subsystem<sb::platform::DesktopSignIn>()->idToken();
    // An empty token would be found at position 0 of every line and make the search below fail for
    // the wrong reason.
    ASSERT_FALSE(token.empty());
    for (const auto& line : log.texts()) {
        EXPECT_EQ(line.find(email), std::string::npos) << "the e-mail reached the log: " << line;
        EXPECT_EQ(line.find(token), std::string::npos) << "the ID token reached the log: " << line;
    }
    // Read while the World of the first start still exists; the next start() destroys that World,
    // so the pointer is not used after it.
    _Assetbundle* hub = _Assetbundle::Instance.get();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->userLoginParameter.name, "Bunny");
    EXPECT_EQ((*hub->playerData.UserCharacter)[0].Level, 1) << "first registration on this device";
    ASSERT_TRUE(hub->playerData.AreaUnlock);
    EXPECT_EQ(*hub->playerData.AreaUnlock, (std::vector<std::int32_t>{1, 0, 0})) << "a new player has the first era open";
    EXPECT_FLOAT_EQ((*hub->playerData.UserCharacter)[0].HealthPoint, 100);
    EXPECT_TRUE(hub->missionDetail) << "nothing saved yet today: a fresh day's record";
    EXPECT_EQ(world->settings().getString(game::SettingsKeys::pertamakalimain), "betul");
    EXPECT_EQ(hub->spawnAble.size(), 4u);
    EXPECT_EQ(hub->dummyObject.size(), 4u);
    EXPECT_EQ(hub->dailyMissionData.dailyMissionDetail.size(), hub->userLoginParameter.DailyTask.size());
    EXPECT_EQ(serverRecordStatus(email), 403) << "registration creates no save";

    // Second start: the user exists without a save, so a default one is created.
    log.clear();
    // Same account and same folder: the server now knows the user, and the packs from the first
    // start are still on disk, hence the download size of 0 expected below.
    start(email);
    ASSERT_TRUE(reachScene("MainMenu"));
    expectInOrder(log.texts(), {"Success SIGN IN!.. ", "START CHECK ONLINE", "NO SAVE DATA FOUND.. CREATE NEW SAVE FILE!",
                                "CREATE NEW SAVE FILE START!", "SUCCESS LOAD DAILY!", "NEED SIZE DOWNLOAD = 0",
                                "TOTAL ASSET COUNT = 4", "scene MainMenu"});
    EXPECT_EQ(log.count("START DOWNLOADING ASSETBUNDLE!"), 0u) << "the cache is warm";
    EXPECT_EQ(serverRecordStatus(email), 200);

    // Third start: the save is loaded; no registration, no new save.
    log.clear();
    start(email);
    bool nameEntry = false;
    ASSERT_TRUE(runUntil([&] {
        // Remembered from pass to pass, because once the menu is active the boot scene's panel can
        // no longer be looked up.
        nameEntry = nameEntry || shown("NameEntryPanel");
        return world->activeScene().name() == "MainMenu";
    }));
    EXPECT_FALSE(nameEntry);
    EXPECT_TRUE(log.contains("SUCCESS LOAD PLAYER DATA!.. PROCESS LOADING SCENE LOAD DATA!"));
    EXPECT_EQ(log.count("CREATE NEW SAVE FILE START!"), 0u);
}

TEST_F(BootFlow, PreloadSceneIsWhereTheBootReturns) {
    harness->registerUser("Back");  // account Back@example.com with a user
    {
        // The block ends this settings object before start() opens the same file for the World.
        sb::StoredSettings s(root / "settings.json");
        s.setString(game::SettingsKeys::PreloadScene, "MainGameScene");
        s.setInt(game::SettingsKeys::LastOpenScene, 2);
    }
    start("Back@example.com");
    // This key is already gone when the boot scene has loaded, before any frame has run; the other
    // one is checked after the target scene is reached.
    EXPECT_FALSE(world->settings().hasKey(game::SettingsKeys::LastOpenScene));
    ASSERT_TRUE(reachScene("MainGameScene"));
    EXPECT_FALSE(world->settings().hasKey(game::SettingsKeys::PreloadScene));
}

TEST_F(BootFlow, DownloadRetriesEvery3SecondsUntilTheServerIsBack) {
    harness->registerUser("Retry");
    // Set before the start so that the first download meets it. One pack passes and two requests
    // fail, which gives the two error lines and two waits expected below.
    packFailures = 2;
    sb::LogCapture log;
    start("Retry@example.com");
    std::vector<double> failedAt;
    ASSERT_TRUE(runUntil([&] {
        // The whole log is counted again on each pass, and a count above the number of stored
        // times marks a new failure, whose game time is then noted.
        size_t n = 0;
        for (const auto& t : log.texts()) n += t.starts_with("[SYSTEM CODE] Error when Downloading prefab ");
        if (n > failedAt.size()) failedAt.push_back(world->time().time);
        return world->activeScene().name() == "MainMenu";
    }, 60));
    ASSERT_EQ(failedAt.size(), 2u);
    EXPECT_GE(failedAt[1] - failedAt[0], 3.0);
    EXPECT_THAT(log.texts(), ::testing::Contains(::testing::HasSubstr("will be redownload in 3 seconds")));
    // The first attempt and two retries make 3 measurements. Only the start of the line is
    // compared because the size after it can differ.
    size_t measured = 0;
    for (const auto& t : log.texts()) measured += t.starts_with("NEED SIZE DOWNLOAD = ");
    EXPECT_EQ(measured, 3u) << "each retry measures the size anew";
    EXPECT_EQ(_Assetbundle::Instance->spawnAble.size(), 4u);
}

// A failed request must be told apart from the server's "no save" answer. Taking the 500 for a
// missing save would store a default one over the player's progress.
TEST_F(BootFlow, FailedSaveRequestShows505AndCreatesNoSave) {
    harness->registerUser("Stormy");
    failLoadRecord = true;
    sb::LogCapture log;
    start("Stormy@example.com");
    ASSERT_TRUE(runUntil([&] { return shown("ErrorPopup"); }));
    EXPECT_EQ(popupText(), "ERROR PLEASE CHECK YOUR CONNECTION!");
    // Half a second of game time, in which a wrongly started save creation would show up in the
    // log.
    for (int i = 0; i < 30; ++i) world->frame(1.0 / 60);
    EXPECT_EQ(log.count("CREATE NEW SAVE FILE START!"), 0u);
    failLoadRecord = false;
    EXPECT_EQ(serverRecordStatus("Stormy@example.com"), 403) << "no default save was stored";
    EXPECT_TRUE(shown("ErrorPopup/TryAgainButton"));
}

// A server that fails to answer is not "no such user" nor the end of the boot: the
// pop-up says so and TRY AGAIN runs the sign-in anew, and an existing player never
// lands on the name entry.
TEST_F(BootFlow, ServerFailuresShowThePopupAndTryAgain) {
    struct Case {
        const char* name;
        const char* cid;
        int status;
    };
    const Case cases[] = {
        {"user look-up answered 500", "10003", 500},
        {"user look-up answered 429", "10003", 429},
        {"default save not stored", "70002", 500},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server, so each needs a user of its own. A save left by an earlier
        // case would mean that no default save is sent, and the last case would have nothing to
        // fail.
        const std::string user = "Player" + std::to_string(++n);  // a user without a save yet
        harness->registerUser(user);
        // Planned before the start and for one post only, so the first attempt fails and the one
        // after TRY AGAIN goes through.
        failCommand(c.cid, c.status);
        start(user + "@example.com");
        bool nameEntry = false;
        ASSERT_TRUE(runUntil([&] {
            nameEntry = nameEntry || shown("NameEntryPanel");
            return shown("ErrorPopup");
        }));
        EXPECT_EQ(popupText(), "ERROR PLEASE CHECK YOUR CONNECTION!");
        ASSERT_TRUE(shown("ErrorPopup/TryAgainButton"));
        // Gives late answers time to arrive, so the check below also catches a loading panel that
        // comes back after the pop-up.
        idle();
        EXPECT_FALSE(shown("LoadingPanel"));

        world->activeScene().find("Canvas")->getComponent<game::StartUp>()->TryAgain();
        // Checked without a frame in between: the pop-up has to close within the call itself.
        EXPECT_FALSE(shown("ErrorPopup"));
        ASSERT_TRUE(runUntil([&] {
            nameEntry = nameEntry || shown("NameEntryPanel");
            return world->activeScene().name() == "MainMenu";
        }));
        EXPECT_FALSE(nameEntry) << "an existing player is never offered a registration";
        EXPECT_EQ(_Assetbundle::Instance->userLoginParameter.name, user);
        EXPECT_EQ(serverRecordStatus(user + "@example.com"), 200) << "the save exists after the retry";
    }
}

// A day's record that could not be loaded is not replaced by a made-up one, which
// the next day's save would send over the server's.
TEST_F(BootFlow, AFailedDayLoadKeepsNoDayToSend) {
    harness->registerUser("Daisy");
    // The boot goes on to the menu despite this failure. A new player whose look-up succeeds but
    // finds nothing does get a fresh record, as the first test checks; here none may exist.
    failCommand("20007", 500);
    start("Daisy@example.com");
    ASSERT_TRUE(reachScene("MainMenu"));
    EXPECT_FALSE(_Assetbundle::Instance->missionDetail);
}

TEST_F(BootFlow, NameEntrySaysWhatIsAllowedBeforeAskingTheServer) {
    harness->registerUser("Taken1");
    start(addAccount("namekid@example.com"));
    ASSERT_TRUE(runUntil([&] { return shown("NameEntryPanel"); }));
    // All notices are shown by the same label, so the text has to be compared, not just whether
    // the label is visible.
    auto notice = [&] { return panel("NameEntryPanel/AlreadyUsed")->getComponent<sb::UiLabel>()->text; };
    struct Case {
        std::string name;
        const char* notice;
    };
    // (The field takes at most 20 characters, so "too long" cannot be typed.)
    const Case cases[] = {
        {"ab", "USE AT LEAST 3 LETTERS OR NUMBERS"},
        {"Zo\xc3\xab", "USE ONLY A-Z, 0-9, SPACE, _ - OR ."},
        {" Bunny", "NO SPACE AT THE START OR END, PLEASE"},
    };
    // The names break one rule each: two characters where three are needed, a letter outside A-Z
    // written as two UTF-8 bytes, and a space that is allowed inside a name but not at its start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeName(c.name);
        world->frame(1.0 / 60);
        EXPECT_TRUE(shown("NameEntryPanel/AlreadyUsed"));
        EXPECT_EQ(notice(), c.notice);
    }
    // A check sent by mistake would reach the relay during this wait; without it the zero below
    // could pass too early.
    idle();
    EXPECT_EQ(nameChecks, 0) << "a name the rule refuses is not sent";

    typeName("taken1");
    // The label is still visible from the last case, so the test waits for the new text and for
    // the one request that caused it.
    ASSERT_TRUE(runUntil([&] { return nameChecks == 1 && notice() == "THAT NAME IS TAKEN. TRY ANOTHER ONE!"; }));
    EXPECT_TRUE(shown("NameEntryPanel/AlreadyUsed"));
}

// The sound manager made in the boot scene plays the menu music at the stored
// volume and goes along into the menu; the back key answers there.
TEST_F(BootFlow, MenuMusicPlaysFromTheBootIntoTheMenuAndTheBackKeyAnswers) {
    harness->registerUser("Melody");
    {
        sb::StoredSettings s(root / "settings.json");
        s.setFloat(game::SettingsKeys::BGMVolume, 0.4f);
    }
    sb::LogCapture log;
    start("Melody@example.com");
    // No frame has run yet, so the manager must come from loading the boot scene itself. The same
    // pointer is compared again in the menu to show that it was carried over and not made anew.
    game::SoundManager* manager = game::SoundManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(reachScene("MainMenu"));
    ASSERT_EQ(game::SoundManager::Instance.get(), manager) << "the boot's manager lives on in the menu";
    ASSERT_TRUE(manager->bgmSource);
    EXPECT_TRUE(manager->bgmSource->isPlaying());
    ASSERT_TRUE(manager->bgmSource->clip());
    EXPECT_EQ(manager->bgmSource->clip()->name(), "Sounds/Music/Menu");
    EXPECT_FLOAT_EQ(manager->bgmSource->volume(), 0.4f);
    ASSERT_TRUE(manager->buttonsfx);

    // The key is pressed before the frame that handles it. One press must give exactly one log
    // line and leave the menu active.
    world->input().pressKey(sb::Key::Escape);
    world->frame(1.0 / 60);
    EXPECT_EQ(log.count("Last scene"), 1u);
    EXPECT_EQ(world->activeScene().name(), "MainMenu");
}

TEST_F(BootFlow, SignInFailuresShowTheirPopup) {
    const std::string email = addAccount("wrong@example.com");
    struct Case {
        const char* name;
        std::string password;
        bool identity;
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"wrong password", "not-the-password", true, "ERROR CHECK CONNECTION!", "ERROR PLEASE CHECK YOUR CONNECTION!"},
        {"no identity service", kPassword, false, "NO GOOGLEPLAY",
         "NO GOOGLE PLAY GAME SERVICE AVAILABLE! PLEASE DOWNLOAD ON PLAYSTORE!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop so that each case sees only its own lines.
        sb::LogCapture log;
        start(email, c.password, c.identity);
        ASSERT_TRUE(runUntil([&] { return shown("ErrorPopup"); }));
        EXPECT_EQ(popupText(), c.text);
        expectInOrder(log.texts(), {"ERROR WHEN SIGN IN! PLEASE CHECK AGAIN!", c.line});
        EXPECT_FALSE(shown("LoadingPanel"));
        EXPECT_FALSE(shown("NameEntryPanel"));
        EXPECT_FALSE(shown("ErrorPopup/TryAgainButton")) << "the platform sign-in is not tried again";
    }
}

// The same name is confirmed three times: first the check fails, then the check passes but the
// registration fails, then both pass.
TEST_F(BootFlow, NameEntryOutlivesAnUnansweredCheckAndAFailedSignUpThenLoadsOnce) {
    const std::string email = addAccount("retrykid@example.com");
    sb::LogCapture log;
    start(email);
    ASSERT_TRUE(runUntil([&] { return shown("NameEntryPanel"); }));

    failNameChecks = 1;  // answered 500: the check calls nothing back
    typeName("Hopper");
    // Waits for the relay to deal out the failure, since the game itself shows no sign of it; the
    // idle time after it lets the answer get back.
    ASSERT_TRUE(runUntil([&] { return failedPosts == 1; }));
    idle();
    EXPECT_EQ(log.count("NAME IS AVAILABLE"), 0u);
    EXPECT_FALSE(shown("NameEntryPanel/AlreadyUsed")) << "a check without an answer shows nothing";

    failSignups = 1;
    typeName("Hopper");
    ASSERT_TRUE(runUntil([&] { return log.contains("ERROR WHEN SIGN UP!"); }));
    idle();
    EXPECT_TRUE(shown("NameEntryPanel")) << "the player may confirm again";
    EXPECT_FALSE(shown("LoadingPanel"));
    EXPECT_EQ(log.count("SUCCESS LOAD DAILY!"), 0u) << "a failed registration starts no loading";

    typeName("Hopper");
    ASSERT_TRUE(reachScene("MainMenu"));
    EXPECT_EQ(_Assetbundle::Instance->userLoginParameter.name, "Hopper");
    // The log covers the whole test, so a count of 1 here also proves that the two failed attempts
    // started no loading.
    EXPECT_EQ(log.count("SUCCESS LOAD DAILY!"), 1u);
    EXPECT_EQ(log.count("Start to Load Asset"), 1u) << "the loading runs once";
}

}  // namespace
