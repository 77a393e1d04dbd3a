// Durability of answered saves: the real program is killed with SIGKILL again and
// again while 16 clients stream progress-record saves (70002). After each kill the
// database must pass its own integrity check, and after each restart every user's
// record must be the last save the server answered 200 for (or the one still in
// flight when the server died, which it may have stored without answering).
//
// SUNBUN_CRASH_KILLS sets the number of kills (default 100; 25 in sanitizer builds).

#include "tests/server/ServerHarness.h"

#include "engine/core/SecretFile.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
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

// Base64 of a progress record marked with `marker`; the record's text is made once.
std::string markedRecord(int marker) {
    static const std::string text = [] {
        auto decoded = base64Decode(ServerHarness::progressRecord(987654321));
        return decoded ? *decoded : std::string();
    }();
    std::string marked = text;
    marked.replace(marked.find("987654321"), 9, std::to_string(marker));
    return base64Encode(marked);
}

// 100 kills by default; sanitizer builds, several times slower, default to fewer so
// the suite stays quick there (tests/server/CMakeLists.txt).
#ifndef SB_CRASH_KILLS
#define SB_CRASH_KILLS 100
#endif

int killCount() {
    const char* text = std::getenv("SUNBUN_CRASH_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : SB_CRASH_KILLS;
}

struct UserState {
    Login login;
    int next = 1;      // marker of the user's next save: markers only grow
    int stored = 0;    // marker the database must hold (0: no record yet)
    int inFlight = 0;  // marker of a save sent but not answered
};

class CrashRecoveryTest : public ::testing::TestWithParam<Backend> {
protected:
    static constexpr int kClients = 16, kUsersPerClient = 2;

    void SetUp() override {
        dir = makeTempDir("sunbun-crash");
        ServerConfig config;
        if (GetParam() == Backend::Postgres) {
            auto& cluster = PostgresCluster::instance();
            if (!cluster.available()) GTEST_SKIP() << "PostgreSQL not available: " << cluster.reason();
            config.dbUrl = cluster.createDatabase();
        } else {
            config.dataDir = (dir / "data").string();
        }
        ASSERT_TRUE(sb::writeSecretFile(dir / "api.key", ServerHarness::kApiKey));
        ASSERT_TRUE(sb::writeSecretFile(dir / "token.key", "crash-test-secret-0123456789"));
        port = freeLocalPort();
        args = {"serve", "--listen", "127.0.0.1:" + std::to_string(port), "--api-key-file", (dir / "api.key").string(),
                "--secret-file", (dir / "token.key").string(), "--pbkdf2-iterations", "1000", "--threads", "16",
                "--attempts-per-address", "1000", "--log-file", (dir / "server.log").string()};
        if (config.dbUrl.empty()) {
            args.insert(args.end(), {"--data", config.dataDir});
        } else {
            args.insert(args.end(), {"--db", config.dbUrl});
        }
        // The identity accounts, made before the first start.
        config.passwordIterations = 1000;
        config.tokenSecret = "unused-here";
        GameServer accounts(config);
        ASSERT_TRUE(accounts.open().ok());
        users.resize(kClients * kUsersPerClient);
        for (size_t i = 0; i < users.size(); ++i) {
            ASSERT_TRUE(accounts.api().addAccount(email(i), "password-123").ok());
        }
        db = config.dbUrl.empty() ? (dir / "data" / "sunbun.db").string() : config.dbUrl;
        markedRecord(0);  // made before the clients share it
    }
    void TearDown() override {
        server.reset();
        keepServerLogs(dir);
        fs::remove_all(dir);
    }

    static std::string email(size_t i) { return "crash" + std::to_string(i) + "@example.com"; }

    void start() {
        server = std::make_unique<ServerProcess>(args, dir / "server.log");
        ASSERT_TRUE(waitUntilServing(port)) << "server did not come up; see " << dir / "server.log";
    }

    void registerUsers() {
        httplib::Client client("127.0.0.1", port);
        for (size_t i = 0; i < users.size(); ++i) {
            auto signin = client.Post("/identity/signin", httplib::Params{{"email", email(i)}, {"password", "password-123"}});
            ASSERT_TRUE(signin && signin->status == 200);
            auto reg = client.Post("/koruma/API/",
                                   httplib::Params{{"cid", "10001"}, {"email", email(i)},
                                                   {"tokens", json::parse(signin->body)["id_token"]},
                                                   {"name", "crash" + std::to_string(i)}});
            ASSERT_TRUE(reg && reg->status == 201);
            Answer a;
            a.status = reg->status;
            a.body = json::parse(reg->body);
            users[i].login = ServerHarness::readLogin(a);
        }
    }

    // Each client saves for its users, one save at a time, until the server is gone.
    void saveUntilKilled(int client) {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        for (int n = 0;; ++n) {
            UserState& u = users[static_cast<size_t>(client * kUsersPerClient + n % kUsersPerClient)];
            u.inFlight = u.next++;
            auto r = c.Post("/koruma/API/", httplib::Params{{"cid", "70002"}, {"id", std::to_string(u.login.id)},
                                                           {"user_key", u.login.userKey},
                                                           {"save_data", markedRecord(u.inFlight)},
                                                           {"api_key", ServerHarness::kApiKey}});
            if (!r) return;  // the server is gone
            if (r->status != 200) {
                ADD_FAILURE() << "save answered " << r->status << ": " << r->body;
                return;
            }
            u.stored = u.inFlight;
            u.inFlight = 0;
            ++acknowledged;
        }
    }

    // The database of a killed server checks out whole.
    void checkIntegrity() {
        auto opened = GetParam() == Backend::Sqlite ? openSqlite(db) : openPostgres(db);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        auto lease = (*opened)->acquire();
        ASSERT_TRUE(lease.ok());
        if (GetParam() == Backend::Sqlite) {
            auto r = (*lease)->query("PRAGMA integrity_check");
            ASSERT_TRUE(r.ok()) << r.error().message;
            ASSERT_EQ(r->size(), 1u);
            ASSERT_EQ(r->front().text(0), "ok");
            return;
        }
        // PostgreSQL's own check of every index of the server's tables against them.
        ASSERT_TRUE((*lease)->query("CREATE EXTENSION IF NOT EXISTS amcheck").ok());
        auto r = (*lease)->query(
            "SELECT bt_index_check(i.indexrelid, true), c.relname FROM pg_index i JOIN pg_class c ON "
            "c.oid = i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_am a ON a.oid = c.relam "
            "WHERE n.nspname = 'public' AND a.amname = 'btree'");
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_GE(r->size(), 2u) << "the server's indexes were checked";
    }

    // Every user's record after a restart: the last answered save, or the one in flight.
    void readBack(httplib::Client& client) {
        for (UserState& u : users) {
            if (u.stored == 0 && u.inFlight == 0) continue;
            auto r = client.Post("/koruma/API/", httplib::Params{{"cid", "70003"}, {"id", std::to_string(u.login.id)},
                                                                {"user_key", u.login.userKey},
                                                                {"api_key", ServerHarness::kApiKey}});
            ASSERT_TRUE(r) << "no answer after the restart";
            const int marker = r->status == 200 ? markerOf(json::parse(r->body)["data"]["save_data"]) : 0;
            ASSERT_TRUE(marker == u.stored || (u.inFlight != 0 && marker == u.inFlight))
                << "user " << u.login.id << " read back " << marker << ", last answered " << u.stored
                << " (status " << r->status << ")";
            if (u.stored != 0) ++readBackCount;
            u.stored = marker;  // what the database holds from now on
            u.inFlight = 0;
        }
    }

    fs::path dir;
    std::string db;  // SQLite file or PostgreSQL URL
    int port = 0;
    std::vector<std::string> args;
    std::vector<UserState> users;
    std::unique_ptr<ServerProcess> server;
    std::atomic<int> acknowledged{0};
    int readBackCount = 0;
};

TEST_P(CrashRecoveryTest, EveryAnsweredSaveReadsBackAfterRepeatedKills) {
    const int kills = killCount();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(registerUsers());
    std::mt19937 random(7);  // the same kill moments every run
    for (int k = 0; k < kills; ++k) {
        const int before = acknowledged.load();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) clients.emplace_back([this, c] { saveUntilKilled(c); });
        // Once saves are being answered, at a moment spread over the next 30 ms.
        for (int wait = 0; acknowledged.load() == before && wait < 10000; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(0, 30)(random)));
        server->killHard();
        for (auto& t : clients) t.join();
        if (HasFailure()) return;
        ASSERT_GT(acknowledged.load(), before) << "no save was answered before kill " << k + 1;
        ASSERT_NO_FATAL_FAILURE(checkIntegrity()) << "after kill " << k + 1;
        ASSERT_NO_FATAL_FAILURE(start());
        httplib::Client client("127.0.0.1", port);
        ASSERT_NO_FATAL_FAILURE(readBack(client)) << "after kill " << k + 1;
    }
    std::cout << "[ crash    ] " << (GetParam() == Backend::Sqlite ? "SQLite" : "PostgreSQL") << ": " << kills
              << " kills, " << acknowledged.load()
              << " saves answered 200, " << readBackCount << " users' last answered saves read back\n";
    RecordProperty("kills", kills);
    RecordProperty("acknowledged_saves", acknowledged.load());
    RecordProperty("read_back", readBackCount);
    EXPECT_EQ(server->terminate(), 0) << "SIGTERM stops gracefully";
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashRecoveryTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
}  // namespace server::test
