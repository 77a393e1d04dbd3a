/*
 * Runs a game server inside the test process on a temporary data folder and talks to it over HTTP
 * on 127.0.0.1. The constructor fills the configuration, takes a new database from one shared
 * PostgreSQL cluster when that back end is asked for, applies the test's changes and starts the
 * server. If the cluster cannot be used, it leaves a skip reason and no server. The account
 * helpers build on a started server: they create an account, sign in, and unpack the Base64 login
 * data into a Login, from which the form helpers fill later requests.
 */
#include "tests/server/ServerHarness.h"

#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"
#include "server/Crypto.h"
#include "server/Database.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace server::test {
namespace fs = std::filesystem;

// mkdtemp writes the chosen name over the X's, so it needs a string of our own that it may change.
// The folder it makes is open to its owner alone.
fs::path makeTempDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Copies the log files lying directly in dir to a folder that outlives the test; call it before
// dir is removed. Without SB_TEST_LOG_DIR it does nothing.
void keepServerLogs(const fs::path& dir) {
#ifdef SB_TEST_LOG_DIR
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    // Parameterised tests have slashes in their names, which would otherwise be taken for
    // subfolders.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    // Errors go into ec and are ignored, so a log that cannot be copied does not fail the test. A
    // dir that cannot be opened gives an empty loop.
    std::error_code ec;
    fs::create_directories(SB_TEST_LOG_DIR, ec);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        fs::copy_file(entry.path(), fs::path(SB_TEST_LOG_DIR) / (name + "." + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing, ec);
    }
#else
    (void)dir;
#endif
}

// The port field stays 0, which makes bind pick a free port, and getsockname reads the choice
// back. The socket is closed again, so the port is free at the time of the call but not reserved.
int freeLocalPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    // The port is stored in network byte order: 40000 is the bytes 9C 40, which a little-endian
    // machine would read as 16540 without the conversion.
    return ntohs(a.sin_port);
}

// ---- PostgreSQL -------------------------------------------------------------------

PostgresCluster& PostgresCluster::instance() {
    // Built at the first call and destroyed at program exit, so runs that do not ask for
    // PostgreSQL do not pay for starting it.
    static PostgresCluster cluster;
    return cluster;
}

// Each early return records a reason and skips the last line, which marks the cluster available.
// These are plain returns, not exceptions, so the destructor still runs and clears the folder.
PostgresCluster::PostgresCluster() {
    const std::string bin = "/usr/lib/postgresql/15/bin";
    if (!postgresAvailable()) {
        m_reason = "this build has no PostgreSQL back end (libpq-dev missing)";
        return;
    }
    if (!fs::exists(bin + "/initdb")) {
        m_reason = "PostgreSQL server binaries not installed (" + bin + "/initdb)";
        return;
    }
    m_dir = makeTempDir("sunbun-pg");
    // initdb refuses to run as root: run the cluster as "nobody" then.
    std::string as;
    if (geteuid() == 0) {
        // The folder was made by root and is closed to others, so nobody could not create the data
        // folder in it without this.
        if (std::system(("chown nobody " + m_dir.string() + " >/dev/null 2>&1").c_str()) != 0) {
            m_reason = "cannot hand the cluster folder to user nobody";
            return;
        }
        as = "runuser -u nobody -- ";
    }
    m_port = freeLocalPort();
    const std::string data = (m_dir / "data").string();
    // Local connections need no password with trust, which is why createDatabase passes none.
    // Skipping the syncs saves time on data that is thrown away anyway.
    const std::string init = as + bin + "/initdb -D " + data + " -A trust -U sunbun --no-sync >" +
                             (m_dir / "initdb.log").string() + " 2>&1";
    if (std::system(init.c_str()) != 0) {
        m_reason = "initdb failed (see " + (m_dir / "initdb.log").string() + ")";
        return;
    }
    // With -w the command returns once the server is ready, so the first connection needs no retry
    // loop. The Unix socket goes into the cluster folder, which the user running the server can
    // write to.
    const std::string start = as + bin + "/pg_ctl -D " + data + " -l " + (m_dir / "server.log").string() +
                              " -w -o \"-p " + std::to_string(m_port) + " -k " + m_dir.string() +
                              " -c listen_addresses=127.0.0.1 -c fsync=off\" start >/dev/null 2>&1";
    if (std::system(start.c_str()) != 0) {
        m_reason = "pg_ctl start failed (see " + (m_dir / "server.log").string() + ")";
        return;
    }
    m_available = true;
}

// An empty m_dir means the constructor gave up before making anything. The stop uses the same user
// as the start, since pg_ctl refuses to run as root, and the immediate mode skips a tidy shutdown
// because the data is deleted next.
PostgresCluster::~PostgresCluster() {
    if (m_dir.empty()) return;
    const std::string as = geteuid() == 0 ? "runuser -u nobody -- " : "";
    if (m_available) {
        std::system((as + "/usr/lib/postgresql/15/bin/pg_ctl -D " + (m_dir / "data").string() +
                     " -m immediate stop >/dev/null 2>&1")
                        .c_str());
    }
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

// Connects to the standard "postgres" database to create another one and returns the connection
// string for it. With process 4711 and m_next at 2, the name is t4711_3; the counter keeps names
// apart within a run.
std::string PostgresCluster::createDatabase() {
    const std::string base = "host=127.0.0.1 port=" + std::to_string(m_port) + " user=sunbun dbname=";
    auto admin = openPostgres(base + "postgres");
    if (!admin) throw std::runtime_error(admin.error().message);
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++m_next);
    auto lease = (*admin)->acquire();
    if (!lease) throw std::runtime_error(lease.error().message);
    // The name is made here from two numbers; CREATE DATABASE takes no parameters.
    if (auto r = (*lease)->query("CREATE DATABASE " + name); !r) throw std::runtime_error(r.error().message);
    return base + name;
}

// ---- Harness -----------------------------------------------------------------------

ServerHarness::ServerHarness(Backend backend, void (*tweak)(ServerConfig&)) {
    dataDir = makeTempDir("sunbun-server-test");
    config.dataDir = dataDir.string();
    config.apiKey = kApiKey;
    config.tokenSecret = "test-secret-0123456789abcdef";
    config.passwordIterations = 1000;
    // Set high so that tests signing in many times do not run into the limiter; a test about the
    // limits lowers them through tweak.
    config.attemptsPerAccount = 1000;
    config.attemptsPerAddress = 1000;
    config.threads = 8;
    config.unlockScore = {100, 200};
    // The server's time is m_now, so it moves when a test changes it. The function keeps a pointer
    // to this harness, which must therefore outlive the server and stay in place.
    config.clock = [this] { return m_now.load(); };
    if (backend == Backend::Postgres) {
        auto& cluster = PostgresCluster::instance();
        if (!cluster.available()) {
            m_skipReason = "PostgreSQL not available: " + cluster.reason();
            return;
        }
        config.dbUrl = cluster.createDatabase();
    }
    // Runs after all the defaults and the database URL, so a test can override any of them, and
    // before the server is built from the result.
    if (tweak) tweak(config);
    m_server = std::make_unique<GameServer>(config);
    // A failed start is reported as a test failure without throwing. m_server ends up null, the
    // same state as after a skip.
    if (auto r = m_server->start(); !r) {
        ADD_FAILURE() << "server did not start: " << r.error().message;
        m_server.reset();
    }
}

// The server goes first: it uses files in the folder that is deleted below, and its clock reads a
// member of this object.
ServerHarness::~ServerHarness() {
    if (m_server) m_server->stop();
    m_server.reset();
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}

// A request that got no response returns a default Answer, so callers check the status instead of
// the transport error.
Answer toAnswer(const httplib::Result& r) {
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value, for which
    // is_object() is false. The raw body remains in text.
    a.body = json::parse(r->body, nullptr, false);
    a.retryAfter = r->get_header_value("Retry-After");
    return a;
}

Answer ServerHarness::post(const std::string& path, const httplib::Params& form) {
    httplib::Client client("127.0.0.1", port());
    return toAnswer(client.Post(path, form));
}

Answer ServerHarness::get(const std::string& path) {
    httplib::Client client("127.0.0.1", port());
    return toAnswer(client.Get(path));
}

// The account is added by a direct call into the running server, while the sign-in goes over HTTP
// like a client's.
std::string ServerHarness::idToken(const std::string& email, const std::string& password) {
    auto added = m_server->api().addAccount(email, password);
    EXPECT_TRUE(added.ok());
    Answer a = post("/identity/signin", {{"email", email}, {"password", password}});
    EXPECT_EQ(a.status, 200) << a.text;
    return a.body.value("id_token", "");
}

// The login arrives as a JSON object whose "data" is Base64 text holding another JSON object. If a
// layer above the inner object is wrong, the test is marked as failed and a default Login is
// returned.
Login ServerHarness::readLogin(const Answer& answer) {
    Login login;
    if (!answer.body.is_object() || !answer.body["data"].is_string()) {
        ADD_FAILURE() << "no login data in " << answer.text;
        return login;
    }
    auto text = base64Decode(answer.body["data"].get<std::string>());
    if (!text) {
        ADD_FAILURE() << "login data is not Base64";
        return login;
    }
    login.data = json::parse(*text, nullptr, false);
    // A field missing from the object takes the default given here, such as 0 for id, and raises
    // no failure; tests that depend on one must check it.
    login.id = login.data.value("id", 0);
    login.userKey = login.data.value("user_key", "");
    login.accessToken = login.data.value("access_token", "");
    login.missions = login.data.value("DailyTask", std::vector<int>{});
    login.finished = login.data.value("FinishedDaily", std::vector<bool>{});
    return login;
}

Login ServerHarness::registerUser(const std::string& name) {
    const std::string email = name + "@example.com";
    const std::string token = idToken(email);
    Answer a = api({{"cid", "10001"}, {"email", email}, {"tokens", token}, {"name", name}, {"app_version", "1"}});
    EXPECT_EQ(a.status, 201) << a.text;
    return readLogin(a);
}

// Takes the whole address, where registerUser takes the name before the @. The account must have
// the password written here.
Login ServerHarness::signIn(const std::string& email) {
    Answer s = post("/identity/signin", {{"email", email}, {"password", "password-123"}});
    EXPECT_EQ(s.status, 200) << s.text;
    Answer a = api({{"cid", "10003"}, {"email", email}, {"tokens", s.body.value("id_token", "")}, {"app_version", "1"}});
    EXPECT_EQ(a.status, 200) << a.text;
    return readLogin(a);
}

// The marker is the one value that differs between these records, so a test can tell which of
// several it gets back.
std::string ServerHarness::progressRecord(int marker) {
    game::PlayerData record(0);
    record.AchivementUser->totalDistancePre = marker;
    return base64Encode(game::toJson(record));
}

// Takes loose JSON instead of a record type, so a test can also send fields or values that the
// type could not hold.
std::string ServerHarness::dayProgress(const json& detail) { return base64Encode(detail.dump()); }

// Identifies the player by user key and access token; keyForm sends the player's id and the shared
// API key in place of the token.
httplib::Params ServerHarness::userForm(int cid, const Login& login) const {
    return {{"cid", std::to_string(cid)}, {"user_key", login.userKey}, {"tokens", login.accessToken},
            {"app_version", "1"}};
}

httplib::Params ServerHarness::keyForm(int cid, const Login& login) const {
    return {{"cid", std::to_string(cid)}, {"id", std::to_string(login.id)}, {"user_key", login.userKey},
            {"api_key", kApiKey}, {"app_version", "1"}};
}

}  // namespace server::test
