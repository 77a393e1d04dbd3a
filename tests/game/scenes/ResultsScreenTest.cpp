// The result screen headless, against the real game server on 127.0.0.1 behind a
// relay that records the posts and can fail a command: the run's upload, the area
// the server opens, the day's progress and the records the answer updates, the
// online saves, and the screen itself (the count, the badge, continue to the menu).
// Each test is a fresh World with a hub whose user the server knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebClient.h"
#include "game/app/_Assetbundle.h"
#include "game/core/SoundManager.h"
#include "game/core/BackKeyHandler.h"
#include "game/data/EncodeData.h"
#include "game/data/SettingsKeys.h"
#include "game/run/ResultManager.h"
#include "game/scenes/GameScenes.h"
#include "tests/server/ServerHarness.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using game::DailyTask::MissionDetail;
using game::ResultDataGame;
using server::test::ServerHarness;

// Runs the result screen against a real server reached through a local relay, which records each
// post and can delay the upload or fail a chosen command. A test stores a run in the settings,
// loads the scene through showResults or finish, and steps frames until log lines or recorded
// posts show that the answers came. It then compares the hub in memory, the posts sent and what
// the server gives back. The relay's handler runs on other threads than the test, so the recorded
// posts are shared under a mutex. SetUp clears the log last, which lets tests count lines from
// zero.
constexpr double kResultsFrame = 1.0 / 60;
constexpr const char* kOpened = "AREA ALREADY UNLOCKED !";
constexpr const char* kNotEarned = "SORRY YOU CANT UNLOCK NEW AREA, NO REQUIREMENT COMPLETED";

// A run as the run manager hands it over.
ResultDataGame run(int area, float distance, int score, int snacks = 5, int golden = 2, int gadgets = 0) {
    ResultDataGame r;
    r.areaid = area;
    // The upload test expects this value back as char_id.
    r.characterId = 3;
    r.totalDistance = distance;
    r.totalScore = score;
    r.totalSunbun = snacks;
    r.totalGoldSunbun = golden;
    r.usedGadget = gadgets;
    return r;
}

class ResultsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<ServerHarness>(server::test::Backend::Sqlite, [](server::ServerConfig& c) {
            c.unlockScore = {5000, 15000};  // area 1 opens at 5000 in area 0, area 2 at 15000 in area 1
        });
        ASSERT_TRUE(harness->started());
        // The login's user key and access token go into the hub below and also sign the direct
        // server queries in serverDay and serverRecord.
        login = harness->registerUser("Finisher");
        root = server::test::makeTempDir("sunbun-results");

        // The handler records first, then delays, then fails or forwards. A post is therefore
        // visible to the test even when it is held back or never reaches the server.
        relay.server().Post("/koruma/API/", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string cid = req.get_param_value("cid");
            std::map<std::string, std::string> fields;
            for (const auto& [k, v] : req.params) fields.emplace(k, v);
            int failure = 0;
            {
                // The lock ends before the sleep and the forwarding, so the test thread can read
                // the posts while an upload is still being held.
                std::lock_guard lock(mutex);
                posts.push_back(fields);
                if (auto it = failing.find(cid); it != failing.end()) failure = it->second;
            }
            if (cid == "20004") std::this_thread::sleep_for(std::chrono::milliseconds(uploadDelayMs.load()));
            // A chosen failure returns without forwarding, so the server's own data stays as it
            // was before the post.
            if (failure) {
                res.status = failure;
                res.set_content(R"({"code":)" + std::to_string(failure) + R"(,"message":"chosen failure"})",
                                "application/json");
                return;
            }
            httplib::Client c("127.0.0.1", harness->port());
            httplib::Params form(req.params.begin(), req.params.end());
            auto r = c.Post("/koruma/API/", form);
            if (!r) return void(res.status = 502);
            // Status and body pass through unchanged, so the server's own refusals, such as 401 or
            // 422, reach the game as they are; 502 stands for no answer from the server.
            res.status = r->status;
            res.set_content(r->body, "application/json");
        });
        relay.start();

        game::BackKeyHandler::ResetForNewWorld();
        world = std::make_unique<sb::World>();
        world->setSettings(std::make_unique<sb::StoredSettings>(root / "settings.json"));
        world->addSubsystem<sb::WebClient>();
        sb::UiSystem::install(*world);
        game::GameContext context;
        context.api = {relay.url("/koruma/API/"), ServerHarness::kApiKey, "1.0.0", 5};
        game::registerScenes(*world, context);
        // The boot's hub without its sign-in: the test gives it the signed-in user.
        world->registerScene(0, "Boot", [context](sb::World& w) {
            w.createObject("Hub")->addComponent<game::_Assetbundle>()->apiSettings = context.api;
            // The menu the screen continues to stays only with the start-up scene's sound manager.
            w.createObject("SoundManager")->addComponent<game::SoundManager>();
        });
        ASSERT_TRUE(world->loadSceneNow(0));
        // The boot scene creates the hub, so the pointer can be taken only after the load. Tests
        // go on using it after the result scene has replaced the boot scene, so the hub must
        // outlive a scene change.
        hub = game::_Assetbundle::Instance.get();
        ASSERT_NE(hub, nullptr);
        frames(3);
        // The server's login data goes through the game's own parser, giving the hub the same kind
        // of user record that it sends requests with.
        auto user = game::fromJson<game::ApiRespons::DefaultParameters>(login.data.dump());
        ASSERT_TRUE(user) << user.error().message;
        hub->userLoginParameter = *user;
        hub->playerData = game::PlayerData(0);  // area 0 open
        hub->missionDetail = MissionDetail{};
        // Start-up lines are dropped here because some tests expect a count of exactly zero.
        log.clear();
    }

    void TearDown() override {
        // The order follows the path of a request backwards: the world that sends goes first, then
        // the relay that forwards to the harness, then the harness. The files are removed once
        // nothing uses them.
        world.reset();
        relay.stop();
        harness.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kResultsFrame);
    }
    // Frames (with a short sleep so the servers answer) until `done`; false after 10 s of game time.
    bool runUntil(const std::function<bool()>& done) {
        // The limit is in game time: 10 s are about 600 frames, which with the sleeps is at least
        // 0.18 s of wall-clock time. Waiting for something slow needs a real sleep as well.
        const double until = world->time().time + 10;
        while (!done()) {
            if (world->time().time > until) return false;
            world->frame(kResultsFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // About 0.2 s of wall-clock time in frames: long enough for a request that should
    // not have been sent to arrive.
    void idle() {
        // The 100 frames also move game time on by about 1.7 s, which matters to a test that
        // checks the count or a fade afterwards.
        for (int i = 0; i < 100; ++i) {
            world->frame(kResultsFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The run stored as the run manager does, then the result screen loaded.
    game::ResultManager* showResults(const ResultDataGame& r) {
        // The setting is how the screen receives its run, so it has to be written before the scene
        // loads.
        world->settings().setString(game::SettingsKeys::ResultGame, game::toJson(r));
        EXPECT_TRUE(world->loadScene("Results"));
        frames(2);  // made at the end of the first, started in the second
        sb::GameObject* o = world->activeScene().find("Results");
        return o ? o->getComponent<game::ResultManager>() : nullptr;
    }
    // Shows the result of `r` and waits until the answer's saves are answered:
    // `recordSaves` progress-record saves and the day's save when there is a day.
    void finish(const ResultDataGame& r, size_t recordSaves) {
        // Counts are taken before the load and compared as differences, because tests call finish
        // several times on one growing log.
        const size_t before = count("SUCCESS UPDATE SAVE FILE ONLINE");
        // Either outcome means the day's save was answered, so a test that makes this save fail
        // does not run into the time limit.
        const size_t daysBefore = count("SUCCESS SAVE DAILY!") + count("PROBLEM WITH SAVE DAILY");
        const bool day = hub->missionDetail.has_value();
        ASSERT_NE(showResults(r), nullptr);
        ASSERT_TRUE(runUntil([&] {
            // The comparison is for equality, so a surplus save that arrives during the wait makes
            // it time out. One that comes later gets its chance in the idle below, before the test
            // counts the posts.
            return count("SUCCESS UPDATE SAVE FILE ONLINE") == before + recordSaves &&
                   count("SUCCESS SAVE DAILY!") + count("PROBLEM WITH SAVE DAILY") == daysBefore + (day ? 1 : 0);
        }));
        idle();
    }

    size_t count(const std::string& text) const { return log.count(text); }
    void failCommand(const std::string& cid, int status) {
        std::lock_guard lock(mutex);
        failing[cid] = status;
    }
    // Returns copies made under the lock, so the caller can keep reading them while the relay
    // records more posts.
    std::vector<std::map<std::string, std::string>> postsOf(const std::string& cid) {
        std::lock_guard lock(mutex);
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& p : posts)
            if (p.count("cid") && p.at("cid") == cid) out.push_back(p);
        return out;
    }
    // The day's progress the server holds, read back with 20007.
    MissionDetail serverDay() {
        // This answer has status 201 and carries the day as a Base64 string directly in data,
        // unlike 70003, which answers 200 and nests its text in save_data.
        server::test::Answer a = harness->api(harness->userForm(20007, login));
        EXPECT_EQ(a.status, 201) << a.text;
        auto text = game::EncodeData::DecodeBase64(a.body.value("data", ""));
        EXPECT_TRUE(text);
        auto day = game::fromJson<MissionDetail>(text ? *text : "");
        EXPECT_TRUE(day) << (text ? *text : "");
        // On a failure the default value is returned so that the test goes on; the EXPECT above
        // has already marked it as failed.
        return day ? *day : MissionDetail{};
    }
    // The progress record the server holds, read back with 70003.
    game::PlayerData serverRecord() {
        server::test::Answer a = harness->api(harness->keyForm(70003, login));
        EXPECT_EQ(a.status, 200) << a.text;
        auto text = game::EncodeData::DecodeBase64(a.body["data"].value("save_data", ""));
        auto record = game::fromJson<game::PlayerData>(text ? *text : "");
        EXPECT_TRUE(record);
        return record ? *record : game::PlayerData();
    }
    sb::GameObject* find(const std::string& path) { return world->activeScene().find(path); }
    std::string text(const std::string& path) {
        sb::GameObject* o = find(path);
        auto* l = o ? o->getComponent<sb::UiLabel>() : nullptr;
        // The path is part of the fallback text, so a failed comparison tells which label was
        // missing.
        return l ? l->text : "(no label at " + path + ")";
    }

    std::unique_ptr<ServerHarness> harness;
    server::test::Login login;
    sb::test::TestHttpServer relay;
    // Guards posts and failing, which the test and the relay's handler both use.
    std::mutex mutex;
    std::vector<std::map<std::string, std::string>> posts;  // every post the relay saw
    std::map<std::string, int> failing;                      // cid -> status the relay answers instead
    // Atomic because the handler reads it after it has released the mutex.
    std::atomic<int> uploadDelayMs{0};                       // the relay holds each 20004 this long
    fs::path root;
    sb::LogCapture log;
    std::unique_ptr<sb::World> world;
    // Borrowed from the world, which owns the object the hub sits on.
    game::_Assetbundle* hub = nullptr;
};

// --- the upload and the records ---------------------------------------------------

TEST_F(ResultsScreen, TheUploadCarriesTheRunAndTheDayAsItStoodBeforeIt) {
    // The day starts with values unlike the run's, so the upload shows where each field comes
    // from: distance 300 and sunbun 40 are the day's totals before the run, while gold_sunbun 2 is
    // the run's own, not the day's 3.
    hub->missionDetail->totalDistanceRun = 300;
    hub->missionDetail->totalSunbun = {40, 3};
    finish(run(0, 120.5f, 2100, 5, 2, 4), 1);

    const auto uploads = postsOf("20004");
    ASSERT_EQ(uploads.size(), 1u);
    // The whole map is compared, so an extra field fails the test just as a missing one does.
    const std::map<std::string, std::string> expected = {
        {"cid", "20004"},       {"char_id", "3"},      {"area_id", "0"},
        {"distance", "300"},    {"sunbun", "40"},      {"gold_sunbun", "2"},
        {"score", "2100"},      {"user_key", login.userKey}, {"tokens", login.accessToken},
        {"app_version", "1.0.0"}};
    EXPECT_EQ(uploads[0], expected);

    // The day: the rounded distance, the run's snacks and golden snacks, one run in area 0, its gadgets.
    const MissionDetail& day = *hub->missionDetail;
    EXPECT_EQ(day.distanceOneRun, 120);
    // The earlier 300 m plus the run's 120.5 m, recorded as 120, make 420. The snack totals grow
    // in the same way: 40 + 5 = 45 and 3 + 2 = 5.
    EXPECT_EQ(day.totalDistanceRun, 420);
    EXPECT_EQ(day.sunbunCollectedOneRun, (std::vector<int32_t>{5, 2}));
    EXPECT_EQ(day.totalSunbun, (std::vector<int32_t>{45, 5}));
    EXPECT_EQ(day.totalPlayedArena, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(day.usedGaget, 4);
    EXPECT_TRUE(log.contains("total sunbun: 5"));
    EXPECT_TRUE(log.contains("SUCCESS SAVE DAILY!"));

    // Reading the day back proves that the save carried the changed counters, which the hub's copy
    // alone could not show.
    const MissionDetail stored = serverDay();
    EXPECT_EQ(stored.distanceOneRun, 120);
    EXPECT_EQ(stored.totalDistanceRun, 420);
    EXPECT_EQ(stored.totalSunbun, (std::vector<int32_t>{45, 5}));
    EXPECT_EQ(stored.totalPlayedArena, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(stored.usedGaget, 4);

    // The lifetime records of the Prehistoric Era, here and on the server.
    const game::PlayerData onServer = serverRecord();
    // Both records must pass the same checks. The cast gives the braced list a single element
    // type, since the hub's record is not const and the server's copy is.
    for (const game::PlayerData* p : {static_cast<const game::PlayerData*>(&hub->playerData), &onServer}) {
        EXPECT_EQ(p->AchivementUser->totalDistancePre, 120);
        EXPECT_EQ(p->AchivementUser->totalSunPre, 5);
        EXPECT_EQ(p->AchivementUser->highestScorePre, 2100);
        // A run in area 0 must leave the other eras' records alone.
        EXPECT_EQ(p->AchivementUser->totalDistanceFuture, 0);
    }
}

TEST_F(ResultsScreen, DistancesCountToTheNearestMetreHalvesToEven) {
    struct Case {
        float distance;
        int32_t recorded;
    };
    // The ties show the rule: 120.5 goes down to 120 and 121.5 up to 122, both even. Each run is
    // rounded before it is added, giving 1841 in total; rounding the raw sum of 1841.5 would give
    // 1842.
    const Case cases[] = {{120.5f, 120}, {121.5f, 122}, {99.4f, 99}, {0.5f, 0}, {1499.6f, 1500}};
    int32_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Area 1 feeds the Future record, which is why totalDistanceFuture is the one checked
        // below.
        finish(run(1, c.distance, 100), 1);
        total += c.recorded;
        EXPECT_EQ(hub->missionDetail->distanceOneRun, c.recorded);
        EXPECT_EQ(hub->missionDetail->totalDistanceRun, total);
        EXPECT_EQ(hub->playerData.AchivementUser->totalDistanceFuture, total);
    }
    EXPECT_EQ(serverDay().totalDistanceRun, total);
}

TEST_F(ResultsScreen, TheAreasBestScoreOnlyRises) {
    struct Case {
        int area;
        int score;
        int32_t best[3];  // Pre, Future, Now afterwards
    };
    // The cases build on each other for one user, so their order matters: the 900 of area 2 stays
    // through the runs in areas 0 and 1 until 1200 beats it.
    const Case cases[] = {
        {2, 900, {0, 0, 900}},    {2, 400, {0, 0, 900}},   // lower: unchanged
        {2, 900, {0, 0, 900}},    {0, 901, {901, 0, 900}},  // equal: unchanged; another area
        {1, 1000, {901, 1000, 900}}, {2, 1200, {901, 1000, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " " + std::to_string(c.score));
        finish(run(c.area, 10, c.score), 1);
        const auto& a = *hub->playerData.AchivementUser;
        EXPECT_EQ(a.highestScorePre, c.best[0]);
        EXPECT_EQ(a.highestScoreFuture, c.best[1]);
        EXPECT_EQ(a.highestScoreNow, c.best[2]);
    }
    // The server must hold the last best as well, not just the hub.
    EXPECT_EQ(serverRecord().AchivementUser->highestScoreNow, 1200);
}

// The server opens area n + 1 after a run in area n of at least 5000 (n = 0) or
// 15000 (n = 1); the runs follow each other for one user.
TEST_F(ResultsScreen, TheServersAnswerOpensTheNextAreaAndThenTheRecordIsSavedTwice) {
    struct Case {
        int area;
        int score;
        const char* line;        // the answer's log line; null for the opening answer 1
        std::vector<int32_t> open;  // AreaUnlock afterwards
    };
    // Area 1 needs 5000 in area 0, so 100 earns nothing, the first 6000 opens it and the second
    // finds it open. In area 1, 14000 falls short of 15000, while exactly 15000 is enough.
    const Case cases[] = {
        {0, 100, kNotEarned, {1, 0, 0}},
        {0, 6000, nullptr, {1, 1, 0}},
        {0, 6000, kOpened, {1, 1, 0}},
        {2, 100, kOpened, {1, 1, 0}},  // the last area: always "already open"
        {1, 14000, kNotEarned, {1, 1, 0}},
        {1, 15000, nullptr, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " " + std::to_string(c.score));
        // Posts and log lines pile up over the cases, so each case remembers where it started and
        // looks at what was added.
        const size_t saves = postsOf("70002").size();
        const size_t opened = count(kOpened), notEarned = count(kNotEarned);
        // An opening answer leads to two record saves, any other answer in the table to one.
        finish(run(c.area, 10, c.score), c.line ? 1 : 2);

        EXPECT_EQ(*hub->playerData.AreaUnlock, c.open);
        // This compares pointers, not text, which works because the table holds the very constants
        // named here.
        EXPECT_EQ(count(kOpened) - opened, c.line == kOpened ? 1u : 0u);
        EXPECT_EQ(count(kNotEarned) - notEarned, c.line == kNotEarned ? 1u : 0u);
        const auto all = postsOf("70002");
        ASSERT_EQ(all.size() - saves, c.line ? 1u : 2u);
        if (!c.line) {
            EXPECT_EQ(all[saves].at("save_data"), all[saves + 1].at("save_data")) << "both carry one record";
        }
        // The last save is decoded to make sure that the newly opened area was already in the
        // record when it was sent.
        auto sent = game::EncodeData::DecodeBase64(all.back().at("save_data"));
        ASSERT_TRUE(sent);
        auto record = game::fromJson<game::PlayerData>(*sent);
        ASSERT_TRUE(record);
        EXPECT_EQ(*record->AreaUnlock, c.open);
    }
    EXPECT_EQ(*serverRecord().AreaUnlock, (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(ResultsScreen, WithoutA200AnswerNothingOfTheRunIsAppliedOrSaved) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int score;
    };
    // The refusals come from different places: the relay makes up the 500 and the server never
    // sees that run, while the stale token and the impossible score are forwarded and turned down
    // by the server itself.
    const Case cases[] = {
        {"server error", [this] { failCommand("20004", 500); }, 6000},
        {"stale token (401)", [this] { hub->userLoginParameter.access_token = "stale"; }, 6000},
        {"impossible score (422)", [] {}, 2'000'000},
    };
    // Kept because the stale-token case overwrites the hub's token; each case starts again from
    // this valid user.
    const game::ApiRespons::DefaultParameters user = hub->userLoginParameter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hub->userLoginParameter = user;
        failing.clear();
        c.arrange();
        // Comparing the serialized text covers every field that toJson writes, without naming them
        // one by one.
        const std::string player = game::toJson(hub->playerData);
        const std::string day = game::toJson(*hub->missionDetail);
        const size_t uploads = postsOf("20004").size();
        game::ResultManager* screen = showResults(run(0, 120.5f, c.score));
        ASSERT_NE(screen, nullptr);
        // finish cannot be used here, since it waits for saves that must not happen. The recorded
        // upload and the end of the count are the signals instead, and idle then gives a wrong
        // save time to arrive.
        ASSERT_TRUE(runUntil([&] { return postsOf("20004").size() == uploads + 1 && !screen->onCalculated; }));
        idle();
        EXPECT_EQ(game::toJson(hub->playerData), player);
        EXPECT_EQ(game::toJson(*hub->missionDetail), day);
        EXPECT_TRUE(postsOf("70002").empty());
        EXPECT_TRUE(postsOf("20008").empty());
        EXPECT_EQ(count(kOpened) + count(kNotEarned) + count("total sunbun: 5"), 0u);
    }
    EXPECT_EQ(harness->api(harness->keyForm(70003, login)).status, 403) << "the server holds no record of this user";
}

TEST_F(ResultsScreen, AFailedDaySaveIsLoggedAndTheRecordsAreStillSaved) {
    // The relay answers this command itself, so the day's save does not reach the server, while
    // the upload and the record's save go through normally.
    failCommand("20008", 500);
    finish(run(0, 50, 800), 1);
    EXPECT_TRUE(log.contains("PROBLEM WITH SAVE DAILY"));
    EXPECT_FALSE(log.contains("SUCCESS SAVE DAILY!"));
    EXPECT_EQ(hub->missionDetail->distanceOneRun, 50) << "the day stays changed in memory";
    // A day whose save failed must not be stored in the local settings either.
    EXPECT_FALSE(world->settings().hasKey(game::SettingsKeys::DailyMissionDetail));
    EXPECT_EQ(serverRecord().AchivementUser->highestScorePre, 800);
}

TEST_F(ResultsScreen, WithoutADaysRecordTheRunStillCountsForTheLifetimeRecords) {
    hub->missionDetail.reset();  // its load failed at start
    // With no day present, finish waits for the record's save alone.
    finish(run(0, 80, 1500, 7), 1);
    const auto uploads = postsOf("20004");
    ASSERT_EQ(uploads.size(), 1u);
    // The day's counters feed these two upload fields, so without a day they are sent as 0 even
    // though the run had 80 m and 7 snacks.
    EXPECT_EQ(uploads[0].at("distance"), "0");
    EXPECT_EQ(uploads[0].at("sunbun"), "0");
    EXPECT_TRUE(postsOf("20008").empty()) << "no made-up day may replace the server's";
    EXPECT_FALSE(hub->missionDetail);
    EXPECT_EQ(hub->playerData.AchivementUser->totalDistancePre, 80);
    EXPECT_EQ(hub->playerData.AchivementUser->totalSunPre, 7);
}

TEST_F(ResultsScreen, AnAnswerArrivingAfterTheScreenIsLeftIsNotApplied) {
    // The relay records the upload before it sleeps, so the test can see it sent and leave the
    // screen while the answer is still held back.
    uploadDelayMs = 300;
    const std::string player = game::toJson(hub->playerData);
    // A score of 6000 would open area 1, so an answer applied by mistake would change the player
    // record compared below.
    ASSERT_NE(showResults(run(0, 120.5f, 6000)), nullptr);
    ASSERT_TRUE(runUntil([&] { return postsOf("20004").size() == 1; }));
    ASSERT_TRUE(world->loadScene("MainMenu"));
    frames(1);
    ASSERT_EQ(world->activeScene().name(), "MainMenu");
    // Longer than the relay's 300 ms, and in real time because the delay is real too. The frames
    // in idle then let the web client deliver the late answer, if it still would.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the server has answered by now
    idle();
    EXPECT_EQ(game::toJson(hub->playerData), player);
    EXPECT_EQ(hub->missionDetail->distanceOneRun, 0);
    EXPECT_TRUE(postsOf("70002").empty());
    EXPECT_TRUE(postsOf("20008").empty());
    EXPECT_EQ(count(kOpened) + count(kNotEarned), 0u);
}

TEST_F(ResultsScreen, AnUnreadableResultUploadsNothing) {
    // The scene is loaded directly, because showResults would overwrite this broken text with a
    // valid run.
    world->settings().setString(game::SettingsKeys::ResultGame, "{not json");
    ASSERT_TRUE(world->loadScene("Results"));
    idle();
    EXPECT_TRUE(postsOf("20004").empty());
    bool named = false;
    for (const auto& line : log.texts()) named = named || line.find("ResultGame") != std::string::npos;
    EXPECT_TRUE(named) << "the error names the setting";
    // The score label stays at 0 when there is no run to count.
    EXPECT_EQ(text("Canvas/Card/Score"), "0");
}

// --- the screen -------------------------------------------------------------------

TEST_F(ResultsScreen, TheScoreCountsUpOverTwoSecondsThenTheBadgeTellsANewBest) {
    // Both kinds of run are shown in one world, so the second pass also checks that the badge
    // starts hidden again after it was shown.
    for (bool newBest : {true, false}) {
        SCOPED_TRACE(newBest);
        ResultDataGame r = run(0, 120.5f, 2100, 5, 2);
        r.isNewHighscore = newBest;
        ASSERT_NE(showResults(r), nullptr);
        EXPECT_TRUE(log.contains("START COUNTING"));
        EXPECT_EQ(text("Canvas/Card/Snacks/Count"), "x4") << "snack points counted from 0, as the run showed them";
        EXPECT_EQ(text("Canvas/Card/Golden/Count"), "x2");
        EXPECT_EQ(text("Canvas/Card/Distance"), "120.5 M");

        std::vector<int> shown;
        for (int i = 0; i < 150; ++i) {  // 2.5 s
            // The label is read before the frame is stepped. Entry i is therefore the score after
            // i + 1 frames of counting, as showResults has already run the first.
            shown.push_back(std::stoi(text("Canvas/Card/Score")));
            // These reads end at about 1.8 s, shortly before the count does, so the badge must
            // still be hidden in all of them.
            if (i < 110) {
                EXPECT_FALSE(find("Canvas/Card/NewBest")->activeSelf());
            }
            world->frame(kResultsFrame);
        }
        // 2100 points over 120 frames are 17.5 a frame, which the label shows as 18.
        EXPECT_EQ(shown.front(), 18) << "one frame (1/60 s) of the 2 s count from 0: 17.5, to even";
        EXPECT_EQ(shown.back(), 2100);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        // Near 1 s in, about half: the count is spread over the whole time.
        EXPECT_NEAR(shown[60], 1050, 60);
        EXPECT_EQ(find("Canvas/Card/NewBest")->activeSelf(), newBest);
    }
}

// The count ticks, as loud as the sound manager's effects, for as long as it runs.
TEST_F(ResultsScreen, TheCountTicksAtTheEffectVolumeWhileTheScoreCountsUp) {
    sb::audioResources(*world).setRoot(SUNBUN_CONTENT_DIR);  // the game's sounds
    // A volume other than full makes it visible that the tick takes its loudness from the sound
    // manager. It is set before the screen loads.
    game::SoundManager::Instance->sfxVolume = 0.4f;
    game::ResultManager* results = showResults(run(0, 50, 2100, 5, 2));
    ASSERT_NE(results, nullptr);
    sb::AudioSource* tick = results->sfx_Source.get();
    ASSERT_NE(tick, nullptr);
    ASSERT_NE(tick->clip(), nullptr);
    EXPECT_EQ(tick->clip()->name(), "Sounds/Count");
    EXPECT_FLOAT_EQ(tick->volume(), 0.4f);
    EXPECT_TRUE(tick->isPlaying());
    frames(110);  // 1.8 s of the 2 s count
    EXPECT_TRUE(tick->isPlaying());
    // About 2.2 s in total since the count began, so the tick has to stop close to the end of the
    // count.
    frames(20);
    EXPECT_FALSE(tick->isPlaying());
}

TEST_F(ResultsScreen, ContinueWaitsForTheCountThenFadesToTheMenu) {
    game::ResultManager* screen = showResults(run(0, 30, 600));
    ASSERT_NE(screen, nullptr);
    auto* button = find("Canvas/ContinueButton")->getComponent<sb::UiButton>();
    sb::GameObject* fade = find("FadeCanvas");
    EXPECT_FALSE(fade->activeSelf());

    frames(60);
    // The click is sent to the button directly, without a hit test, so it is the screen that has
    // to ignore it.
    button->click();  // 1 s into the count: nothing
    // The count is over by now, at about 2.7 s. The fade is still off, which shows that the early
    // click was dropped and not kept for later.
    frames(100);
    EXPECT_FALSE(fade->activeSelf());
    EXPECT_EQ(world->activeScene().name(), "Results");

    ASSERT_FALSE(screen->onCalculated);
    button->click();
    EXPECT_TRUE(fade->activeSelf());
    EXPECT_TRUE(fade->getComponent<sb::AnimationPlayer>()->isPlaying("FadeIn"));
    // Together with the 8 frames below, this places the scene change between 1.1 s and about 1.23
    // s after the click, so the fade has time to play first.
    frames(66);  // 1.1 s
    EXPECT_EQ(world->activeScene().name(), "Results");
    frames(8);
    EXPECT_EQ(world->activeScene().name(), "MainMenu");
}

}  // namespace
