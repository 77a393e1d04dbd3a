// The online client against the reference game server (in process, SQLite, on
// 127.0.0.1): the wire contract as both sides build it, through a player's first
// days: unknown user, name check, registration, sign-in, no save -> default save,
// a run that opens an area, a card, the day's progress saved and read back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"
#include "server/GameApi.h"
#include "server/GameServer.h"
#include "tests/game/net/NetTestSupport.h"

namespace game::test {
namespace {

using ApiRespons::DefaultParameters;
using Outcome = OnlineSaveLookup::Outcome;
using ::testing::ElementsAre;

constexpr const char* kServerEmail = "wulan.sari@example.org";
constexpr const char* kPassword = "password-for-tests-1";

// Reuses the fixture's World, log and folder but sends the client to a real GameServer instead of
// the canned one. The small helpers each run one client call to its end and return what its
// callback delivered.
class ReferenceServerTest : public NetFixture {
protected:
    ReferenceServerTest() {
        // Inside the fixture's folder, so the server's data is deleted along with it.
        config.dataDir = (folder / "server").string();
        // Client and server share the key and the app version; the version check at the end of the
        // test relies on the latter.
        config.apiKey = settings.apiKey;
        config.tokenSecret = "token-secret-for-tests-0123456789";
        config.passwordIterations = 1000;
        config.appVersion = settings.appVersion;
        config.unlockScore = {100, 200};
        // Rounds 1,800,000,000 down to midnight, 1,799,971,200, and adds 43,200 s, giving
        // 1,800,014,400. The clock stands still, so the server's day can't change between saving
        // the progress and reading it back.
        config.clock = [] { return int64_t{1'800'000'000 - 1'800'000'000 % 86400 + 12 * 3600}; };  // noon UTC
        gameServer = std::make_unique<server::GameServer>(config);
        auto started = gameServer->start();
        if (!started) {
            // GoogleTest's fatal assertions can't be used in a constructor, so the failure is
            // recorded and the constructor left by hand.
            ADD_FAILURE() << "reference server did not start: " << started.error().message;
            return;
        }
        // Replaces the canned server's address set by the base constructor. The port is read only
        // after start().
        settings.baseUrl = "http://127.0.0.1:" + std::to_string(gameServer->port()) + "/koruma/API/";
    }
    ~ReferenceServerTest() override {
        // The base destructor would reset the World too, but it runs after this one, when the
        // server is already stopped. It also deletes the folder, so the server has to let go of
        // its data here first.
        world.reset();  // requests end before the server goes
        if (gameServer) gameServer->stop();
    }

    // The platform account's ID token, as the sign-in device layer would obtain it.
    std::string idToken() {
        EXPECT_TRUE(gameServer->api().addAccount(kServerEmail, kPassword).ok());
        auto reply = web->post("http://127.0.0.1:" + std::to_string(gameServer->port()) + "/identity/signin",
                               {{"email", kServerEmail}, {"password", kPassword}});
        EXPECT_TRUE(runUntil([&] { return reply.done(); }));
        // The reply is checked for being done before its result is read. Each failure returns an
        // empty token, which the test rejects.
        if (!reply.done() || !reply.result().ok()) return {};
        // The false turns exceptions off: a body that isn't JSON gives a discarded value, and
        // is_object() is then false.
        auto body = nlohmann::json::parse(reply.result()->body, nullptr, false);
        return body.is_object() ? body.value("id_token", "") : "";
    }

    // Empty when the server knows no such user, and also when the callback never came; the log
    // line tells the first case.
    std::optional<DefaultParameters> signIn(const std::string& token) {
        std::optional<DefaultParameters> login;
        run(ApiData::SignIn(api(), kServerEmail, token, [&](ApiData::UserLookup p) { login = std::move(p.record); }));
        return login;
    }
    // Three results: true for free, false for taken, and empty when no answer arrived, so a lost
    // callback can't pass as a taken name.
    std::optional<bool> nameFree(const std::string& name) {
        std::optional<bool> free;
        run(ApiData::CheckUsername(api(), name, [&](bool f) { free = f; }));
        return free;
    }
    OnlineSaveLookup lookUpSave(const DefaultParameters& login) {
        OnlineSaveLookup found;
        run(NewSaveLoadData::CheckSaveFileOnline(api(), [&](OnlineSaveLookup f) { found = std::move(f); },
                                                 login.user_key, login.id));
        return found;
    }

    server::ServerConfig config;
    std::unique_ptr<server::GameServer> gameServer;
};

// One long test on purpose of state: each step builds on what the server stored in the ones
// before, so their order matters.
TEST_F(ReferenceServerTest, APlayersFirstDaysTravelTheWholeProtocol) {
    ASSERT_TRUE(gameServer);
    const std::string token = idToken();
    ASSERT_FALSE(token.empty());

    // Unknown user, then registration under a free name.
    EXPECT_FALSE(signIn(token));
    EXPECT_TRUE(log.contains("NO USER AVAILABLE!"));
    EXPECT_EQ(nameFree("Wulan"), std::optional<bool>(true));
    std::optional<DefaultParameters> created;
    run(ApiData::Signup(api(), [&](std::optional<DefaultParameters> p) { created = std::move(p); }, kServerEmail, token,
                        "Wulan"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Wulan");
    EXPECT_FALSE(created->user_key.empty());
    EXPECT_EQ(created->DailyTask.size(), 4u);
    // The same name that was free before the registration is now taken, which shows that the
    // server stored the user.
    EXPECT_EQ(nameFree("Wulan"), std::optional<bool>(false));

    // Sign-in finds the user, with the leaderboard.
    std::optional<DefaultParameters> login = signIn(token);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->id, created->id);
    EXPECT_EQ(login->self_ranks.name, "Wulan");

    // No save yet -> the default one; then it loads back.
    EXPECT_EQ(lookUpSave(*login).outcome, Outcome::NoRecord);
    std::optional<PlayerData> record;
    run(NewSaveLoadData::CreateNewDefaultSaveFile(api(), [&](std::optional<PlayerData> p) { record = std::move(p); },
                                                  login->user_key, login->id));
    ASSERT_TRUE(record);
    // The default record is read back from the server rather than taken from the callback, so this
    // covers storing, encoding and decoding.
    OnlineSaveLookup loaded = lookUpSave(*login);
    ASSERT_EQ(loaded.outcome, Outcome::Record);
    EXPECT_THAT(*loaded.record->AreaUnlock, ElementsAre(1, 0, 0));
    EXPECT_EQ((*loaded.record->UserCharacter)[0].Level, 1);

    // The day starts empty.
    std::vector<std::optional<DailyTask::MissionDetail>> days;
    // Adds one entry per load, empty when there is no record, so days[0] is the load before the
    // save and days[1] the one after.
    auto loadDay = [&] {
        run(NewSaveLoadData::LoadDataDailyOnline(
            api(), *login, [&](DailyLookup d) { days.push_back(std::move(d.record)); }));
    };
    loadDay();
    ASSERT_EQ(days.size(), 1u);

    // A run in area 0 that scores enough opens area 1; area 2 always reports 2.
    ResultDataGame played;
    played.areaid = 0;
    // With unlockScore {100, 200}, 150 passes the first threshold but not the second.
    played.totalScore = 150;
    std::vector<std::int32_t> areaStates;
    run(ApiData::UploadScoreAfterRunning(api(), played, *login, DailyTask::MissionDetail{},
                                         [&](std::int32_t r) { areaStates.push_back(r); }));
    played.areaid = 2;
    run(ApiData::UploadScoreAfterRunning(api(), played, *login, DailyTask::MissionDetail{},
                                         [&](std::int32_t r) { areaStates.push_back(r); }));
    // The first 1 is the newly opened area 1, the 2 comes from the run in area 2; the order is
    // that of the two uploads.
    EXPECT_THAT(areaStates, ElementsAre(1, 2));

    // A scanned card, the record saved with it and the new area, read back.
    std::vector<bool> unlocked;
    run(ApiData::UnlockMarker(api(), *login, 3, [&](bool ok) { unlocked.push_back(ok); }));
    EXPECT_THAT(unlocked, ElementsAre(true));
    // The unlock call only reports success, so the test enters card 3 and area 1 into its own
    // record before saving it.
    record->Collections->Character[3] = 1;
    (*record->AreaUnlock)[1] = 1;
    int saves = 0;
    // The save also recounts record in place, so from here on it may differ from what was sent.
    // The checks below use the copy loaded from the server.
    run(NewSaveLoadData::SaveFileOnline(api(), *record, login->user_key, login->id, [&](PlayerData&) { ++saves; }));
    EXPECT_EQ(saves, 1);
    loaded = lookUpSave(*login);
    ASSERT_EQ(loaded.outcome, Outcome::Record);
    EXPECT_THAT(*loaded.record->AreaUnlock, ElementsAre(1, 1, 0));
    EXPECT_EQ(loaded.record->Collections->Character[3], 1);

    // The day's progress saved and read back whole.
    DailyTask::MissionDetail today;
    today.distanceOneRun = 250;
    today.totalDistanceRun = 250;
    today.totalSunbun = {30, 2};
    today.totalPlayedArena = {1, 0, 1};
    std::vector<std::int32_t> dailySaves;
    run(NewSaveLoadData::SaveDailyDataOnline(api(), today, *login, [&](std::int32_t r) { dailySaves.push_back(r); }));
    EXPECT_THAT(dailySaves, ElementsAre(1));
    // Goes through the server's storage, so the values compared below are not the local today.
    loadDay();
    ASSERT_EQ(days.size(), 2u);
    ASSERT_TRUE(days[1]);
    EXPECT_EQ(days[1]->totalDistanceRun, 250);
    EXPECT_THAT(days[1]->totalSunbun, ElementsAre(30, 2));

    std::vector<bool> sameVersion;
    run(ApiData::CheckVersion(api(), [&](bool same) { sameVersion.push_back(same); }));
    EXPECT_THAT(sameVersion, ElementsAre(true));

    // Runs last, over the whole test's log, which is never cleared here. The ID token, access
    // token, user key and email must not appear in any line, whichever call wrote it.
    for (const std::string& line : log.texts()) {
        EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_EQ(line.find(login->access_token), std::string::npos) << line;
        EXPECT_EQ(line.find(login->user_key), std::string::npos) << line;
        EXPECT_EQ(line.find(kServerEmail), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace game::test
