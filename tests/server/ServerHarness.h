#pragma once
// Test harness of the game server: a real server on 127.0.0.1 (any free port) with
// a manual clock, a fast password hash and its own data folder, reached over HTTP
// with cpp-httplib's client. Backend is SQLite, or PostgreSQL in a throw-away cluster
// started from Debian's server binaries (skipped when that is not possible).

#include "server/GameApi.h"
#include "server/GameServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server::test {

using nlohmann::json;

enum class Backend { Sqlite, Postgres };

// A PostgreSQL cluster for the whole test binary, started on first use.
class PostgresCluster {
public:
    static PostgresCluster& instance();
    bool available() const { return m_available; }
    const std::string& reason() const { return m_reason; }
    // A fresh, empty database; its connection string.
    std::string createDatabase();
    ~PostgresCluster();

private:
    PostgresCluster();
    bool m_available = false;
    std::string m_reason;
    std::filesystem::path m_dir;
    int m_port = 0;
    int m_next = 0;
};

struct Answer {
    int status = 0;  // 0: no answer
    json body;       // parsed JSON body (discarded when not JSON)
    std::string text;
    std::string retryAfter;
};

// A client call's result as an Answer (status 0 when nothing came back).
Answer toAnswer(const httplib::Result& r);

struct Login {
    int64_t id = 0;
    std::string userKey;
    std::string accessToken;
    std::vector<int> missions;
    std::vector<bool> finished;
    json data;  // the whole login data
};

std::filesystem::path makeTempDir(const std::string& prefix);
// Copies the server log files ("*.log") of a test's folder to the build's kept-logs
// folder before the folder goes, so the log search after the suites can read them.
void keepServerLogs(const std::filesystem::path& dir);
// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLocalPort();

class ServerHarness {
public:
    static constexpr const char* kApiKey = "k3yForTestsOnly0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";

    // Starts a server; adjust config before, via the tweak callback.
    explicit ServerHarness(Backend backend, void (*tweak)(ServerConfig&) = nullptr);
    ~ServerHarness();

    bool started() const { return m_server != nullptr; }
    const std::string& skipReason() const { return m_skipReason; }
    GameServer& server() { return *m_server; }
    int port() const { return m_server->port(); }

    void advance(int64_t seconds) { m_now += seconds; }
    int64_t now() const { return m_now; }

    Answer post(const std::string& path, const httplib::Params& form);
    Answer api(const httplib::Params& form) { return post("/koruma/API/", form); }
    Answer get(const std::string& path);

    // Identity account + ID token for an e-mail.
    std::string idToken(const std::string& email, const std::string& password = "password-123");
    // Registers a game user (10001) for a fresh account; asserts success.
    Login registerUser(const std::string& name);
    Login signIn(const std::string& email);
    static Login readLogin(const Answer& answer);

    // Base64 of a default progress record's JSON, with one lifetime total set to mark it.
    static std::string progressRecord(int marker);
    // Base64 of a day's progress JSON.
    static std::string dayProgress(const json& detail);

    httplib::Params userForm(int cid, const Login& login) const;
    httplib::Params keyForm(int cid, const Login& login) const;

    ServerConfig config;
    std::filesystem::path dataDir;

private:
    std::atomic<int64_t> m_now{1'800'000'000 - 1'800'000'000 % 86400 + 12 * 3600};  // noon UTC
    std::unique_ptr<GameServer> m_server;
    std::string m_skipReason;
};

}  // namespace server::test
