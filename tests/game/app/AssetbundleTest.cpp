// The hub: the single-instance rule, content by key against a real content server
// on 127.0.0.1, the language database, the default save and the redirect to boot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/content/ContentBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using game::_Assetbundle;

// The process id keeps two test processes running at once out of each other's folders, and the tag
// separates tests within one process.
fs::path tempDir(const std::string& tag) {
    fs::path p = fs::temp_directory_path() / ("sb-hub-" + std::to_string(::getpid()) + "-" + tag);
    // A process id can come round again, so whatever an earlier run left under the same name is
    // removed before the folder is made.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// An output stream does not create folders, so the parents are made first. The temporary stream
// closes at the end of its statement, so the text is on disk when the call returns.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Each test gets its own folder, world and booted hub. The content server is left out of SetUp,
// and a test that needs it calls makeContentSystem or serveContent, so the others run without a
// network.
class Hub : public ::testing::Test {
protected:
    void SetUp() override {
        root = tempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        world.setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        // The world keeps this builder, and loading scene 0 again runs it again with a further hub
        // object; the second-boot test relies on that.
        world.registerScene(0, "Boot", [this](sb::World& w) {
            auto* hub = w.createObject("Hub")->addComponent<_Assetbundle>();
            hub->dataFolder = SUNBUN_CONTENT_DIR;
            // Only AreaUnlock is given, so the default-save test can tell keys read from this text
            // from those filled in by the constructor.
            hub->saveDefault = R"({"AreaUnlock":[1,1,0]})";
        });
        world.registerScene(1, "MainMenu", [](sb::World&) {});
        world.registerScene(2, "MainGameScene", [](sb::World&) {});
        world.registerScene(3, "Results", [](sb::World&) {});
        ASSERT_TRUE(world.loadSceneNow(0));
        // A plain pointer is enough because the hub outlives scene changes; the world owns the
        // object.
        hub = _Assetbundle::Instance.get();
        ASSERT_NE(hub, nullptr);
        // The hub's first frames run its sign-in, which ends at once here (no
        // sign-in platform) with its own log lines; the tests start after it.
        for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);
    }
    void TearDown() override { fs::remove_all(root); }

    // A content server with two prefabs in one pack, whose first `packFailures`
    // requests are answered 503; the content system with its catalogue up to date
    // and nothing downloaded yet.
    void makeContentSystem(int packFailures = 0) {
        writeFile(root / "src/packs/world/FutureArea.prefab", R"({"name": "FutureArea", "children": [{"name": "Ground"}]})");
        writeFile(root / "src/packs/world/YellowCoin.prefab", R"({"name": "YellowCoin"})");
        auto built = sb::buildContent(root / "src", root / "out");
        ASSERT_TRUE(built) << built.error().message;
        // Set before the server starts, so its threads see the full count from the first request.
        m_packFailures = packFailures;
        http.server().Get(R"(/content/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // Only pack requests use up failures; catalogue requests pass. The count is tested
            // again as it is lowered: with 1 left and two requests at once, both may pass the
            // first test, but only one takes the 1 and answers 503. With a start of 2, the third
            // pack request is served.
            if (req.path.ends_with(".pack") && m_packFailures > 0 && m_packFailures-- > 0) return void(res.status = 503);
            // Binary mode passes the pack's bytes on unchanged.
            std::ifstream in(root / "out" / req.matches[1].str(), std::ios::binary);
            if (!in) return void(res.status = 404);
            std::stringstream body;
            body << in.rdbuf();
            res.set_content(body.str(), "application/octet-stream");
        });
        http.start();
        auto& web = world.addSubsystem<sb::WebClient>();
        content = &world.addSubsystem<sb::ContentSystem>(world, web,
                                                          sb::ContentSettings{http.url("/content"), root / "cache"});
        // The steps build on each other: the cache is ready, the system initialises, the check
        // yields the ids of changed catalogues, and those ids are handed to the update. Packs are
        // not fetched by this.
        ASSERT_TRUE(wait(content->waitForCacheReady()));
        ASSERT_TRUE(wait(content->initialize()));
        auto ids = wait(content->checkForCatalogueUpdates());
        ASSERT_TRUE(ids) << ids.error().message;
        ASSERT_TRUE(wait(content->updateCatalogues(*ids)));
    }
    // The content downloaded and the hub's index filled as the loader does.
    void serveContent() {
        // The download completes before the locations are loaded. They are then stored under their
        // keys, which is where the tests expect Instantiate to find them.
        makeContentSystem();
        ASSERT_TRUE(wait(content->downloadDependencies("prefab").completion()));
        auto locations = wait(content->loadLocations("prefab"));
        ASSERT_TRUE(locations);
        for (const auto& l : *locations) hub->spawnAble.emplace(l.key, l);
    }
    // Drives an operation to its end by running frames, as the game loop would.
    template <class T>
    sb::Result<T> wait(sb::Async<T> a) {
        // At most 3000 frames, which is 50 seconds of game time but at least 3 seconds of real
        // time, since each pass sleeps a millisecond to let the server's threads work.
        for (int i = 0; i < 3000 && !a.done(); ++i) {
            world.frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An operation still open after the last frame becomes an ordinary error, so a hang fails
        // the test instead of blocking the run.
        if (!a.done()) return sb::Error{"did not complete"};
        return a.result();
    }

    fs::path root;
    sb::World world;
    _Assetbundle* hub = nullptr;
    sb::test::TestHttpServer http;
    sb::ContentSystem* content = nullptr;
    std::atomic<int> m_packFailures{0};  // read by the server's threads
};

// The values set here differ from the boot scene's default save, whose last AreaUnlock entry is 0,
// so a second hub that overwrote the first one's data would show.
TEST_F(Hub, ASecondBootKeepsTheFirstHubAndItsData) {
    *hub->playerData.AreaUnlock = {1, 1, 1};
    hub->userLoginParameter.user_key = "first";
    hub->spawnAble["X"] = sb::ContentLocation{"X", "p", "x"};
    ASSERT_TRUE(world.loadSceneNow(0));
    // The extra hub is counted only after a frame, which gives its removal time to take effect.
    world.frame(0.02);
    EXPECT_EQ(_Assetbundle::Instance.get(), hub);
    EXPECT_EQ(world.findObjectsOfType<_Assetbundle>().size(), 1u) << "the second hub removed itself";
    EXPECT_EQ(*hub->playerData.AreaUnlock, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(hub->userLoginParameter.user_key, "first");
    EXPECT_EQ(hub->spawnAble.count("X"), 1u);
    // Scene 1 builds nothing, so a hub found after this load can only be the one carried over.
    ASSERT_TRUE(world.loadSceneNow(1));
    EXPECT_EQ(_Assetbundle::Instance.get(), hub) << "the hub survives scene loads";
}

TEST_F(Hub, InstantiatesByKeyIndependentlyAndReleases) {
    serveContent();
    sb::LogCapture log;
    // An unknown key comes back as an error naming the key, and the log names it too.
    auto missing = wait(hub->Instantiate("NoSuchKey"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("NoSuchKey"), std::string::npos);
    EXPECT_TRUE(log.contains("KEY = NoSuchKey"));

    auto a = wait(hub->Instantiate("FutureArea"));
    auto b = wait(hub->Instantiate("FutureArea"));
    ASSERT_TRUE(a && b);
    ASSERT_NE(*a, *b);
    (*a)->transform().setPosition({5, 0, 0});
    EXPECT_EQ((*b)->transform().position(), glm::vec3(0)) << "two instances are independent";
    // The children must differ as well, otherwise moving a part of one instance would move the
    // other's.
    EXPECT_NE((*a)->find("Ground"), (*b)->find("Ground"));

    sb::GameObject* parentObj = world.createObject("Parent");
    // The coin has no offset of its own, so the world position expected below, 10 along z, comes
    // entirely from the parent.
    parentObj->transform().setPosition({0, 0, 10});
    auto child = wait(hub->Instantiate("YellowCoin", parentObj->transform()));
    ASSERT_TRUE(child);
    EXPECT_EQ((*child)->parent(), parentObj);
    EXPECT_EQ((*child)->transform().position(), glm::vec3(0, 0, 10));

    // The reference is taken before the release and turns false once the object is gone, so the
    // check below never touches a dead pointer.
    sb::Ref<sb::GameObject> released = *a;
    // Emptied so that the release must account for exactly one line, with nothing left from the
    // instantiations.
    log.clear();
    _Assetbundle::RemoveObject(*a);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"RELEASE"}));
    // The object's end is checked after a frame has run.
    world.frame(0.02);
    EXPECT_FALSE(released) << "released instances are destroyed";
    EXPECT_TRUE(sb::Ref<sb::GameObject>(*b));
}

TEST_F(Hub, LanguageDatabaseByNumber) {
    // Both ends are tried: the number below 0 and the first one refused above. Numbers 0 and 1 are
    // read further down.
    for (int outside : {-1, 3}) {
        EXPECT_FALSE(hub->GetDatabase(outside).has_value()) << outside;
        EXPECT_TRUE(hub->languageFile(outside).empty());
    }
    auto en = hub->GetDatabase(1);
    ASSERT_TRUE(en);
    EXPECT_EQ(en->databaseTools.size(), 26u);
    EXPECT_TRUE(hub->ListDatabase.databaseTools.empty()) << "GetDatabase does not store";

    // Unlike GetDatabase, which hands its result back, this routine stores the texts in
    // ListDatabase. One frame is enough for it.
    hub->startRoutine(hub->StartGetDatabase(0));
    world.frame(0.02);
    ASSERT_EQ(hub->ListDatabase.databaseTools.size(), 26u);
    // Copied, so it still holds the old text for comparison after the second routine has run.
    const std::string indonesian = hub->ListDatabase.databaseTools[0].Normal_Desc;
    EXPECT_NE(indonesian, en->databaseTools[0].Normal_Desc);

    // Capture starts after the good read, so the single entry expected belongs to the failed one.
    sb::LogCapture log;
    hub->startRoutine(hub->StartGetDatabase(7));
    world.frame(0.02);
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(hub->ListDatabase.databaseTools[0].Normal_Desc, indonesian) << "a failed read keeps the texts";
}

TEST_F(Hub, DefaultSaveReplacesTheProgressRecord) {
    sb::LogCapture log;
    hub->testingsaveData();
    EXPECT_EQ(*hub->playerData.AreaUnlock, (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(hub->playerData.UserTools->size(), 26u) << "absent keys keep the constructor's defaults";
    EXPECT_TRUE(log.contains("yangpenting bisa"));
    // Text that does not parse must leave the record from the first call standing.
    hub->saveDefault = "{not json";
    hub->testingsaveData();
    EXPECT_EQ(*hub->playerData.AreaUnlock, (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(Hub, DownloadSizeMessageRetriesEvery3SecondsThenLoads) {
    // The first two pack requests answer 503, so two failures and then a success are expected.
    makeContentSystem(2);
    sb::LogCapture log;
    std::vector<double> failedAt;
    // Posting the message starts the hub's own download routine; the test does not call it
    // directly.
    game::ReNotificationCenter::instance().PostNotification(game::ReMessageCenter::AA_DOWNLOADSIZE, nullptr,
                                                            std::int64_t{1});
    // 6000 frames are 100 seconds of game time, while the two 3-second waits take about 360
    // frames.
    for (int i = 0; i < 6000 && !log.contains("[SYSTEM CODE] LOAD DATA COMPLETED!"); ++i) {
        world.frame(1.0 / 60);
        size_t n = 0;
        for (const auto& t : log.texts()) n += t.starts_with("[SYSTEM CODE] Error when Downloading prefab ");
        // The count covers the whole log, so a time is noted only in a frame where it has grown:
        // after the first failure it is 1 against 0 noted times, and in later frames 1 against 1
        // adds nothing.
        if (n > failedAt.size()) failedAt.push_back(world.time().time);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_TRUE(log.contains("[SYSTEM CODE] LOAD DATA COMPLETED!"));
    ASSERT_EQ(failedAt.size(), 2u);
    // Measured in the world's time, not real time, so the speed of the machine does not matter.
    EXPECT_GE(failedAt[1] - failedAt[0], 3.0);
    EXPECT_EQ(log.count("[SYSTEM CODE] START LOAD DOWNLOADED ASSET (NO INTERNET REQUIRE)"), 1u);
    EXPECT_EQ(hub->spawnAble.size(), 2u);
}

// A pack that is gone from the cache after the download: its assets are counted
// for the bar but yield nothing; the log names what each load gave, nothing for
// none, and adds no line of its own.
TEST_F(Hub, AnAssetThatFailsToLoadIsLoggedAsNothing) {
    makeContentSystem();
    ASSERT_TRUE(wait(content->downloadDependencies("prefab").completion()));
    // Only the packs go; the catalogue stays, so both assets are still listed and counted although
    // neither can be loaded.
    for (const auto& entry : fs::recursive_directory_iterator(root / "cache"))
        if (entry.path().extension() == ".pack") fs::remove(entry.path());
    sb::LogCapture log;
    hub->startRoutine(hub->LoadAssetBundles("prefab"));
    for (int i = 0; i < 600 && !log.contains("[SYSTEM CODE] LOAD DATA COMPLETED!"); ++i) {
        world.frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_TRUE(log.contains("[SYSTEM CODE] LOAD DATA COMPLETED!"));
    EXPECT_EQ(log.count("ASSET PROCESS = "), 2u);
    EXPECT_TRUE(log.contains("COUNT ADDED = 2"));
    EXPECT_TRUE(hub->spawnAble.empty());
    for (const auto& e : log.entries())
        EXPECT_NE(e.level, sb::LogLevel::Warning) << "an extra line: " << e.text;
}

// Stands outside the fixture, whose SetUp would boot a hub. Scene 0 here only notes that it ran.
TEST(HubMissing, ASceneWithoutHubStoresItselfAndLoadsTheBootScene) {
    fs::path root = tempDir("missing");
    sb::World world;
    world.setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
    bool booted = false;
    world.registerScene(0, "Boot", [&](sb::World&) { booted = true; });
    world.registerScene(2, "MainGameScene", [](sb::World&) {});
    ASSERT_TRUE(world.loadSceneNow(2));
    sb::LogCapture log;
    EXPECT_FALSE(_Assetbundle::RequireHub(world));
    EXPECT_TRUE(log.contains("ERROR NO ASSETBUNDLE DATA NEED TO RELOAD SCENE PRELOAD"));
    // The name of the scene that lacked its hub is kept, so that play can return to it after the
    // boot.
    EXPECT_EQ(world.settings().getString(game::SettingsKeys::PreloadScene), "MainGameScene");
    // The boot scene is expected within one frame of the request.
    world.frame(0.02);
    EXPECT_TRUE(booted);
    fs::remove_all(root);
}

}  // namespace
