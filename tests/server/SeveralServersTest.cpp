// Several sunbun-server programs on one PostgreSQL database: the attempt limits count
// the attempts made at every server, and a user's rules (finished missions stay
// finished for the day) hold when its requests reach different servers at once.

#include "engine/core/SecretFile.h"
#include "game/data/DailyMissionRules.h"
#include "game/data/DailyTask.h"
#include "server/Crypto.h"
#include "tests/server/ServerHarness.h"
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <thread>

namespace server::test {
namespace {
namespace fs = std::filesystem;

class SeveralServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& cluster = PostgresCluster::instance();
        if (!cluster.available()) GTEST_SKIP() << "PostgreSQL not available: " << cluster.reason();
        url = cluster.createDatabase();
        dir = makeTempDir("sunbun-several");
        ASSERT_TRUE(sb::writeSecretFile(dir / "api.key", ServerHarness::kApiKey));
        ASSERT_TRUE(sb::writeSecretFile(dir / "token.key", "several-servers-secret-0123456789"));
        // The schema and the accounts, made once before the servers start.
        ServerConfig config;
        config.dbUrl = url;
        config.passwordIterations = 1000;
        config.tokenSecret = "unused-here";
        accounts = std::make_unique<GameServer>(config);
        ASSERT_TRUE(accounts->open().ok());
    }
    // Both servers on the database, with these attempt limits per account and address.
    void startServers(int perAccount, int perAddress) {
        for (int i = 0; i < 2; ++i) {
            ports[i] = freeLocalPort();
            std::vector<std::string> args = {"serve", "--listen", "127.0.0.1:" + std::to_string(ports[i]), "--db", url,
                                             "--api-key-file", (dir / "api.key").string(), "--secret-file",
                                             (dir / "token.key").string(), "--threads", "8",
                                             "--attempts-per-account", std::to_string(perAccount),
                                             "--attempts-per-address", std::to_string(perAddress),
                                             "--attempt-window", "600"};
            servers[i] = std::make_unique<ServerProcess>(args, dir / ("server" + std::to_string(i) + ".log"));
        }
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(waitUntilServing(ports[i])) << "see " << dir;
    }
    void TearDown() override {
        for (auto& s : servers) s.reset();
        accounts.reset();
        if (dir.empty()) return;
        keepServerLogs(dir);
        fs::remove_all(dir);
    }

    Answer post(int server, const std::string& path, const httplib::Params& form) {
        httplib::Client client("127.0.0.1", ports[server]);
        client.set_read_timeout(20, 0);
        return toAnswer(client.Post(path, form));
    }
    Answer wrongSignIn(int server, const std::string& email) {
        return post(server, "/identity/signin", {{"email", email}, {"password", "not-the-password"}});
    }
    // A game user for a new account, registered at `server`; its login data.
    Login user(int server, const std::string& name) {
        const std::string email = name + "@example.com";
        EXPECT_TRUE(accounts->api().addAccount(email, "password-123").value());
        Answer id = post(server, "/identity/signin", {{"email", email}, {"password", "password-123"}});
        EXPECT_EQ(id.status, 200) << id.text;
        Answer reg = post(server, "/koruma/API/",
                          {{"cid", "10001"}, {"email", email}, {"tokens", id.body.value("id_token", "")}, {"name", name}});
        EXPECT_EQ(reg.status, 201) << reg.text;
        return ServerHarness::readLogin(reg);
    }

    std::string url;
    fs::path dir;
    std::unique_ptr<GameServer> accounts;
    int ports[2] = {};
    std::unique_ptr<ServerProcess> servers[2];
};

TEST_F(SeveralServersTest, AttemptLimitsCountTheAttemptsMadeAtEveryServer) {
    ASSERT_NO_FATAL_FAILURE(startServers(3, 5));
    // Three attempts per account: one server, then the other, then the first again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wrongSignIn(i % 2, "kid@example.com").status, 401) << "attempt " << i;
    for (int server : {0, 1}) {
        Answer limited = wrongSignIn(server, "kid@example.com");
        EXPECT_EQ(limited.status, 429) << "server " << server << " after three attempts in all";
        EXPECT_FALSE(limited.retryAfter.empty());
        EXPECT_EQ(post(server, "/koruma/API/", {{"cid", "10003"}, {"email", "kid@example.com"}, {"tokens", "x"}}).status,
                  429)
            << "a game sign-in counts against the same account";
    }
    // Five per address: three counted above, two more for other accounts, then none anywhere.
    EXPECT_EQ(wrongSignIn(1, "a@example.com").status, 401);
    EXPECT_EQ(wrongSignIn(0, "b@example.com").status, 401);
    EXPECT_EQ(wrongSignIn(1, "c@example.com").status, 429);
    EXPECT_EQ(wrongSignIn(0, "d@example.com").status, 429);
}

// Raises the counter a mission measures to its target; nothing else.
void reach(game::DailyTask::MissionDetail& d, const game::DailyMissionRule& rule) {
    const auto v = static_cast<int32_t>(rule.target);
    using C = game::DailyCounter;
    switch (rule.counter) {
        case C::DistanceOneRun: d.distanceOneRun = v; break;
        case C::OrdinaryOneRun: d.sunbunCollectedOneRun[0] = v; break;
        case C::GoldenOneRun: d.sunbunCollectedOneRun[1] = v; break;
        case C::TotalDistance: d.totalDistanceRun = v; break;
        case C::TotalOrdinary: d.totalSunbun[0] = v; break;
        case C::TotalGolden: d.totalSunbun[1] = v; break;
        case C::UsedGadget: d.usedGaget = v; break;
        case C::PlayedAll:
        case C::PlayedPrehistoric: d.totalPlayedArena[0] = v; break;
        case C::PlayedFuture: d.totalPlayedArena[1] = v; break;
        case C::PlayedNow: d.totalPlayedArena[2] = v; break;
        default: break;  // card counts are the server's own: a day save cannot raise them
    }
}

bool countsCards(game::DailyCounter c) {
    using C = game::DailyCounter;
    return c == C::ScannedAll || c == C::ScannedCharacter || c == C::ScannedCollection || c == C::ScannedGadget;
}

TEST_F(SeveralServersTest, MissionsFinishedByRacingDaySavesAtTwoServersAllStayFinished) {
    // Each of the day's missions is finished by a save of its own, all four sent at
    // once, two to each server; every mission a save can finish must stay finished.
    constexpr int kUsers = 12;
    ASSERT_NO_FATAL_FAILURE(startServers(1000, 1000));
    int lost = 0;
    for (int u = 0; u < kUsers; ++u) {
        Login login = user(u % 2, "racer" + std::to_string(u));
        ASSERT_EQ(login.missions.size(), 4u);
        std::vector<bool> expected;
        std::vector<std::thread> savers;
        std::vector<int> statuses(4, 0);
        for (size_t m = 0; m < 4; ++m) {
            auto rule = game::dailyMissionRule(login.missions[m]);
            ASSERT_TRUE(rule.ok());
            expected.push_back(!countsCards(rule->counter));
            game::DailyTask::MissionDetail detail;
            reach(detail, *rule);
            const std::string data = base64Encode(game::toJson(detail));
            savers.emplace_back([&, m, data] {
                statuses[m] = post(static_cast<int>(m % 2), "/koruma/API/",
                                   {{"cid", "20008"}, {"user_key", login.userKey}, {"tokens", login.accessToken},
                                    {"data", data}})
                                  .status;
            });
        }
        for (auto& t : savers) t.join();
        EXPECT_EQ(statuses, std::vector<int>(4, 201));
        Answer id = post(u % 2, "/identity/signin",
                         {{"email", "racer" + std::to_string(u) + "@example.com"}, {"password", "password-123"}});
        Answer in = post((u + 1) % 2, "/koruma/API/",
                         {{"cid", "10003"}, {"email", "racer" + std::to_string(u) + "@example.com"},
                          {"tokens", id.body.value("id_token", "")}});
        ASSERT_EQ(in.status, 200) << in.text;
        const Login after = ServerHarness::readLogin(in);
        EXPECT_EQ(after.finished, expected) << "user " << u << ", missions " << ::testing::PrintToString(login.missions);
        if (after.finished != expected) ++lost;
    }
    std::cout << "[ several  ] " << kUsers << " users, four racing day saves each; " << lost
              << " lost a finished mission\n";
}

}  // namespace
}  // namespace server::test
