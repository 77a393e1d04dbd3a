// The server's routes besides the commands: version file, world time, content
// folder, TLS, and what a failing request answers.

#include "tests/server/ServerHarness.h"

#include "engine/core/Log.h"
#include "tests/support/TestCertificate.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace server::test {
namespace {
namespace fs = std::filesystem;

// Makes the missing parent folders first, because an ofstream creates only the file itself. Binary
// mode and the std::string overload keep zero bytes as they are, and the temporary stream closes
// at the end of the statement, so the file is complete on return.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(HttpRoutesTest, VersionAndWorldTimeComeFromTheSettingsAndTheClock) {
    ServerHarness h(Backend::Sqlite, [](ServerConfig& c) { c.appVersion = "2.4.1"; });
    ASSERT_TRUE(h.started());
    Answer version = h.get("/koruma/version.txt");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.text, "2.4.1");
    // The clock moves on before the request, so a time fixed when the server started would not
    // match h.now().
    h.advance(42);
    Answer time = h.get("/api/ip");
    EXPECT_EQ(time.status, 200);
    EXPECT_EQ(time.body["unixtime"], h.now());
}

// Each test gets its own folder tree and running server. The served folder sits beside a file that
// must stay out of reach, and holds links that lead to it.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeTempDir("sunbun-content");
        writeFile(root / "content" / "catalog.json", R"({"packs":[]})");
        // The length is given because the data begins with a zero byte: read as a plain C string
        // it would be empty. Three control bytes and four letters make 7.
        writeFile(root / "content" / "packs" / "prefab.pack", std::string("\x00\x01\x02pack", 7));
        writeFile(root / "secret.txt", "outside the content folder");
        // Both links lead out without any ".." in the request: link.txt names the file directly,
        // and up/secret.txt goes through a linked folder. A check on the path's text alone would
        // let them through.
        fs::create_symlink(root / "secret.txt", root / "content" / "link.txt");
        fs::create_directory_symlink(root, root / "content" / "up");
        contentDir = (root / "content").string();
        h = std::make_unique<ServerHarness>(Backend::Sqlite, [](ServerConfig& c) { c.contentDir = contentDir; });
        // A fatal failure here skips the test body, but TearDown still runs and clears the folder.
        ASSERT_TRUE(h->started());
    }
    void TearDown() override {
        // The harness goes first, so the server is gone before its folder is deleted.
        h.reset();
        fs::remove_all(root);
    }
    Answer rawGet(const std::string& path) {
        // A raw request line, so no client tidies the path first.
        httplib::Client client("127.0.0.1", h->port());
        httplib::Request req;
        req.method = "GET";
        req.path = path;
        httplib::Response res;
        httplib::Error error;
        Answer a;
        if (client.send(req, res, error)) {
            a.status = res.status;
            a.text = res.body;
        }
        return a;
    }

    fs::path root;
    // Static so that the captureless lambda in SetUp can read it. SetUp assigns it before building
    // the harness, so each test sees its own folder.
    static inline std::string contentDir;
    std::unique_ptr<ServerHarness> h;
};

TEST_F(ContentTest, ServesTheFilesOfTheFolderByteForByte) {
    Answer catalogue = h->get("/content/catalog.json");
    EXPECT_EQ(catalogue.status, 200);
    EXPECT_EQ(catalogue.text, R"({"packs":[]})");
    Answer pack = h->get("/content/packs/prefab.pack");
    EXPECT_EQ(pack.status, 200);
    EXPECT_EQ(pack.text, std::string("\x00\x01\x02pack", 7));
    EXPECT_EQ(h->get("/content/missing.json").status, 404);
    EXPECT_EQ(h->get("/content/packs").status, 404) << "folders are not listed";
}

// A download cut short resumes from where it stopped.
TEST_F(ContentTest, ARangeResumesADownload) {
    httplib::Client client("127.0.0.1", h->port());
    // Offsets count from zero and the end is open: skipping bytes 0 to 2 of the 7 leaves the four
    // letters "pack", sent as 206 Partial Content.
    auto rest = client.Get("/content/packs/prefab.pack", {{"Range", "bytes=3-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->body, "pack");
}

TEST_F(ContentTest, PathsLeavingTheFolderAreRefused) {
    // The same escape in several spellings: plain dots, encoded dots, an encoded slash, a doubled
    // slash before an absolute path, links, and encoded backslashes. The one ending in
    // "catalog.json/.." comes back to the content folder itself, which is no file either.
    for (const char* path : {"/content/../secret.txt", "/content/packs/../../secret.txt", "/content/%2e%2e/secret.txt",
                             "/content/..%2fsecret.txt", "/content//etc/passwd", "/content/link.txt",
                             "/content/up/secret.txt", "/content/./catalog.json/..", "/content/packs%5c..%5c..%5csecret.txt"}) {
        Answer a = rawGet(path);
        EXPECT_TRUE(a.status == 404 || a.status == 400) << path << " answered " << a.status;
        // "outside" is the first word of secret.txt, so finding it in an answer means the file
        // leaked, whatever the status says.
        EXPECT_EQ(a.text.find("outside"), std::string::npos) << path;
    }
}

TEST(HttpRoutesTest, ServesHttpsWithTheGivenCertificate) {
    sb::test::TestCertificate cert;
    // The lambda captures nothing, so the paths live in statics. They are assigned separately
    // because a static's initialiser runs only once, while a repeated run makes a new certificate.
    static std::string certFile, keyFile;
    certFile = cert.certFile();
    keyFile = cert.keyFile();
    ServerHarness h(Backend::Sqlite, [](ServerConfig& c) {
        c.tlsCert = certFile;
        c.tlsKey = keyFile;
    });
    ASSERT_TRUE(h.started());
    httplib::SSLClient client("127.0.0.1", h.port());
    // The server's own certificate serves as the trusted CA file, so verification can stay on.
    client.set_ca_cert_path(cert.certFile().c_str());
    client.enable_server_certificate_verification(true);
    auto res = client.Get("/koruma/version.txt");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(h.get("/koruma/version.txt").status, 0) << "no plain HTTP on a TLS port";
}

TEST(HttpRoutesTest, AStorageFailureIsALogged500AndTheServerKeepsServing) {
    ServerHarness h(Backend::Sqlite);
    ASSERT_TRUE(h.started());
    // Registered while the database is still whole, so the login is valid and the later request
    // fails on storage.
    Login l = h.registerUser("Broken");
    sqlite3* db = nullptr;
    // A second connection to the server's own database file removes the table while the server
    // runs.
    ASSERT_EQ(sqlite3_open((h.dataDir / "sunbun.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE saves", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    sb::LogCapture log;
    Answer a = h.api(h.keyForm(70003, l));
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.body["message"], "internal error") << "the cause stays in the log";
    bool logged = false;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    for (const std::string& line : log.texts()) logged |= line.rfind("REQUEST FAILED: ", 0) == 0;
    EXPECT_TRUE(logged);
    EXPECT_EQ(h.api({{"cid", "10002"}, {"name", "Another"}}).status, 200);
}

TEST(HttpRoutesTest, RequestLogLinesCarryNoSecrets) {
    ServerHarness h(Backend::Sqlite);
    ASSERT_TRUE(h.started());
    // Capturing starts before the registration, so the lines it logs are searched for the password
    // and keys too.
    sb::LogCapture log;
    Login l = h.registerUser("Quiet");
    auto form = h.keyForm(70002, l);
    form.emplace("save_data", ServerHarness::progressRecord(3));
    ASSERT_EQ(h.api(form).status, 200);
    // The line is written once the answer went out: give the server thread a moment.
    const std::string line = "POST /koruma/API/ cid=70002 -> 200 from 127.0.0.1";
    // Waits at most 200 times 5 ms, about a second, and stops as soon as the line is there.
    for (int i = 0; i < 200 && !log.contains(line); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(log.contains(line));
    // This line hides the awaited one above: from here on it is each captured entry in turn.
    for (const std::string& line : log.texts()) {
        for (const std::string& secret : {l.userKey, l.accessToken, std::string(ServerHarness::kApiKey),
                                          std::string("password-123")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Clients that ask for a large pack and never read it hold a worker each until the
// write time-out; past the download limit they are sent away, and commands go on.
TEST(HttpRoutesTest, StalledDownloadsLeaveWorkersForCommands) {
    static fs::path root;
    root = makeTempDir("sunbun-stalled");
    {
        std::ofstream pack(root / "big.pack", std::ios::binary);  // sparse
        // Seeking to 67108863 and writing one byte gives a file of 64 MiB, far more than the
        // socket buffers hold, without writing the rest.
        pack.seekp((64 << 20) - 1);
        pack.put('!');
    }
    ServerHarness h(Backend::Sqlite, [](ServerConfig& c) {
        c.contentDir = root.string();
        // With two workers and one download allowed, the first stalled client keeps a worker and
        // the second must be turned away, which leaves a worker free. The 10 second write time-out
        // outlasts the client's 1 second read time-out below, so a stuck worker cannot free itself
        // in time to hide a failure.
        c.threads = 2;
        c.maxDownloads = 1;
        c.writeTimeoutMs = 10000;
    });
    ASSERT_TRUE(h.started());
    std::vector<int> stalled;
    for (int i = 0; i < 2; ++i) {
        stalled.push_back(socket(AF_INET, SOCK_STREAM, 0));
        int small = 4096;
        // Set before connect so that the small window applies from the start of the connection.
        setsockopt(stalled.back(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(h.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(stalled.back(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        const std::string get = "GET /content/big.pack HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(stalled.back(), get.data(), get.size(), MSG_NOSIGNAL);
        // Gives the server time to take up this request before the next one arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    httplib::Client client("127.0.0.1", h.port());
    client.set_read_timeout(1, 0);
    auto version = client.Get("/koruma/version.txt");
    ASSERT_TRUE(version) << "both workers held by downloads nobody reads";
    EXPECT_EQ(version->status, 200);
    // The receiver throws the data away, so a pack served by mistake would not pile up in memory.
    auto busy = client.Get("/content/big.pack", [](const char*, size_t) { return true; });
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->get_header_value("Retry-After"), "5");
    // The sockets stay open until here, because closing them earlier would end the stalled
    // download and free its place.
    for (int fd : stalled) close(fd);
    fs::remove_all(root);
}

TEST(HttpRoutesTest, APortInUseIsRefused) {
    sb::test::TestCertificate cert;
    static std::string certFile, keyFile;
    certFile = cert.certFile();
    keyFile = cert.keyFile();
    using Tweak = void (*)(ServerConfig&);
    const struct {
        const char* name;
        Tweak tweak;
    } cases[] = {
        {"http", nullptr},
        {"https", [](ServerConfig& c) {
             c.tlsCert = certFile;
             c.tlsKey = keyFile;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerHarness first(Backend::Sqlite, c.tweak);
        ASSERT_TRUE(first.started());
        const fs::path otherData = makeTempDir("sunbun-second");
        // The copy keeps the first server's TLS settings. Only the port it really listens on and a
        // separate data folder are put in, so the port is what the two servers contend for.
        ServerConfig config = first.config;
        config.port = first.port();
        config.dataDir = otherData.string();
        {
            // The inner scope destroys the second server before its data folder is removed.
            GameServer second(config);
            auto started = second.start();
            ASSERT_FALSE(started) << "two servers share port " << config.port;
            EXPECT_NE(started.error().message.find("in use"), std::string::npos) << started.error().message;
        }
        fs::remove_all(otherData);
    }
}

// Decoded new lines and escape bytes in a path or "cid" must not start a line of their
// own in the log, nor reach a terminal raw.
TEST(HttpRoutesTest, OutsideTextIsEscapedInTheLog) {
    ServerHarness h(Backend::Sqlite);
    ASSERT_TRUE(h.started());
    sb::LogCapture log;
    httplib::Client client("127.0.0.1", h.port());
    client.set_url_encode(false);  // the path goes out as written
    // Once decoded, %0a is a new line, %20 a space, %3e ">" and %1b the escape byte, so a raw log
    // would show a forged "GET /forged -> 200" line.
    ASSERT_TRUE(client.Post("/koruma/API/%0aGET%20/forged%20-%3e%20200%1b[2J", "x=1", "application/x-www-form-urlencoded"));
    ASSERT_TRUE(client.Post("/koruma/API/", "cid=1%0a%1b2", "application/x-www-form-urlencoded"));
    // The doubled backslash makes \x0a four visible characters in the expected line, not a new
    // line.
    const std::string path = "POST /koruma/API/\\x0aGET /forged -> 200\\x1b[2J -> 404 from 127.0.0.1";
    const std::string cid = "POST /koruma/API/ cid=1\\x0a\\x1b2 -> 422 from 127.0.0.1";
    for (int i = 0; i < 200 && !(log.contains(path) && log.contains(cid)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(log.contains(path));
    EXPECT_TRUE(log.contains(cid));
    for (const std::string& line : log.texts()) {
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace server::test
