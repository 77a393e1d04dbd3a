// Durability of answered saves: the real program is killed with SIGKILL while
// clients stream progress-record saves (70002); after a restart every user's record
// must be the last save the server answered 200 for (or the one still in flight
// when the server died, which it may have stored without answering).

#include "tests/server/ServerHarness.h"

#include "engine/core/SecretFile.h"
#include "server/Crypto.h"
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <thread>

namespace server::test {
namespace {
namespace fs = std::filesystem;

int markerOf(const std::string& saveBase64) {
    auto text = base64Decode(saveBase64);
    if (!text) return -1;
    auto j = json::parse(*text, nullptr, false);
    if (j.is_discarded()) return -1;
    return j["AchivementUser"].value("totalDistancePre", -1);
}

TEST(CrashRecoveryTest, EverySaveAnsweredBeforeAKillReadsBackAfterRestart) {
    const fs::path dir = makeTempDir("sunbun-crash");
    const fs::path data = dir / "data";
    ASSERT_TRUE(sb::writeSecretFile(dir / "api.key", ServerHarness::kApiKey));
    ASSERT_TRUE(sb::writeSecretFile(dir / "token.key", "crash-test-secret-0123456789"));
    const int port = freeLocalPort();
    const std::vector<std::string> args = {"serve", "--listen", "127.0.0.1:" + std::to_string(port), "--data",
                                           data.string(), "--api-key-file", (dir / "api.key").string(),
                                           "--secret-file", (dir / "token.key").string(), "--pbkdf2-iterations",
                                           "1000", "--threads", "16", "--attempts-per-address", "1000"};
    constexpr int kThreads = 8, kUsersPerThread = 4, kMaxSavesPerThread = 20000;

    auto first = std::make_unique<ServerProcess>(args, dir / "server.log");
    ASSERT_TRUE(waitUntilServing(port)) << "server did not come up; see " << dir / "server.log";

    // Users: identity accounts written next to the running server, then registered over HTTP.
    struct UserState {
        Login login;
        int acked = 0;     // marker of the last save answered 200
        int inFlight = 0;  // marker of a save sent but not answered
    };
    std::vector<UserState> users(kThreads * kUsersPerThread);
    {
        ServerConfig config;
        config.dataDir = data.string();
        config.passwordIterations = 1000;
        config.tokenSecret = "unused-here";
        GameServer accounts(config);
        ASSERT_TRUE(accounts.open().ok());
        for (size_t i = 0; i < users.size(); ++i) {
            ASSERT_TRUE(accounts.api().addAccount("crash" + std::to_string(i) + "@example.com", "password-123").ok());
        }
    }
    httplib::Client client("127.0.0.1", port);
    for (size_t i = 0; i < users.size(); ++i) {
        const std::string email = "crash" + std::to_string(i) + "@example.com";
        auto signin = client.Post("/identity/signin", httplib::Params{{"email", email}, {"password", "password-123"}});
        ASSERT_TRUE(signin) << "no answer";
        ASSERT_EQ(signin->status, 200) << signin->body;
        const std::string token = json::parse(signin->body)["id_token"];
        auto reg = client.Post("/koruma/API/", httplib::Params{{"cid", "10001"}, {"email", email}, {"tokens", token},
                                                              {"name", "crash" + std::to_string(i)}});
        ASSERT_TRUE(reg && reg->status == 201);
        Answer a;
        a.status = reg->status;
        a.body = json::parse(reg->body);
        users[i].login = ServerHarness::readLogin(a);
    }

    std::atomic<int> acknowledged{0};
    std::atomic<bool> running{true};
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t) {
        clients.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(5, 0);
            for (int n = 1; n <= kMaxSavesPerThread && running; ++n) {
                UserState& u = users[static_cast<size_t>(t * kUsersPerThread + n % kUsersPerThread)];
                const int marker = n;  // grows, so a stale record cannot pass for a new one
                u.inFlight = marker;
                auto r = c.Post("/koruma/API/",
                                httplib::Params{{"cid", "70002"}, {"id", std::to_string(u.login.id)},
                                                {"user_key", u.login.userKey},
                                                {"save_data", ServerHarness::progressRecord(marker)},
                                                {"api_key", ServerHarness::kApiKey}, {"app_version", "1"}});
                if (!r) break;  // the server is gone
                if (r->status != 200) {
                    ADD_FAILURE() << "save answered " << r->status << ": " << r->body;
                    break;
                }
                u.acked = marker;
                u.inFlight = 0;
                ++acknowledged;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    first->killHard();
    running = false;
    for (auto& th : clients) th.join();
    ASSERT_GT(acknowledged.load(), 0);

    ServerProcess second(args, dir / "server.log");
    ASSERT_TRUE(waitUntilServing(port));
    int verified = 0;
    for (const UserState& u : users) {
        if (u.acked == 0 && u.inFlight == 0) continue;
        auto r = client.Post("/koruma/API/", httplib::Params{{"cid", "70003"}, {"id", std::to_string(u.login.id)},
                                                            {"user_key", u.login.userKey},
                                                            {"api_key", ServerHarness::kApiKey}});
        ASSERT_TRUE(r);
        if (u.acked == 0) {
            EXPECT_TRUE(r->status == 403 || (r->status == 200 && markerOf(json::parse(r->body)["data"]["save_data"]) ==
                                                                    u.inFlight));
            continue;
        }
        ASSERT_EQ(r->status, 200) << "an answered save was lost";
        const int marker = markerOf(json::parse(r->body)["data"]["save_data"]);
        EXPECT_TRUE(marker == u.acked || (u.inFlight != 0 && marker == u.inFlight))
            << "user " << u.login.id << " read back " << marker << ", last answered " << u.acked;
        ++verified;
    }
    std::cout << "[ crash    ] " << acknowledged.load() << " saves answered 200 before SIGKILL; " << verified
              << " users' last answered save read back after restart\n";
    RecordProperty("acknowledged_saves", acknowledged.load());
    EXPECT_EQ(second.terminate(), 0) << "SIGTERM stops gracefully";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace server::test
