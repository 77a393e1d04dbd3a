// The sunbun-server program: its flags, where its secrets come from, its log.

#include "engine/core/SecretFile.h"
#include "tests/server/ServerHarness.h"
#include "tests/server/ServerProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace server::test {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error, so a check that expects
// some text in it fails there instead of here.
std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// gtest builds a new fixture for each test, so each gets its own folder. The processes a test
// starts share that folder, which is how keys and accounts carry over from one start to the next.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir("sunbun-program"); }
    // The logs are copied out first, since the next step deletes the folder they lie in.
    // keepServerLogs takes .log files alone, so the captured .txt output goes with the folder.
    void TearDown() override {
        keepServerLogs(dir);
        fs::remove_all(dir);
    }
    // The API key is left out on purpose: a test adds it by environment or by flag, or checks what
    // happens without it. The low iteration count keeps password hashing quick, and the log sits
    // directly in dir, where keepServerLogs looks for it.
    std::vector<std::string> serveArgs(int port) {
        return {"serve", "--listen", "127.0.0.1:" + std::to_string(port), "--data", (dir / "data").string(),
                "--pbkdf2-iterations", "1000", "--log-file", (dir / "server.log").string()};
    }
    fs::path dir;
};

TEST_F(ProgramTest, HelpDocumentsEveryFlag) {
    ServerProcess help({"--help"}, dir / "help.txt");
    // Asserted before the text is read: after a failed run each flag below would be reported as
    // missing, hiding the real cause.
    ASSERT_EQ(help.exitStatus(), 0);
    const std::string text = readAll(dir / "help.txt");
    for (const char* flag : {"--listen", "--data", "--content", "--api-key-file", "--db", "--tls-cert", "--tls-key",
                             "--secret-file", "--app-version", "--day-offset-minutes", "--unlock-score",
                             "--max-run-score", "--max-run-gold", "--token-lifetime", "--pbkdf2-iterations",
                             "--attempts-per-account", "--attempts-per-address", "--attempt-window", "--threads", "--max-connections", "--request-timeout", "--max-downloads",
                             "--log-file", "SUNBUN_API_KEY", "account add"}) {
        // An expectation rather than an assertion, so one run names all the flags that the help
        // leaves out.
        EXPECT_NE(text.find(flag), std::string::npos) << flag;
    }
}

TEST_F(ProgramTest, ServingNeedsAnApiKeyFromAFileOrTheEnvironmentAndNeverLogsIt) {
    const int port = freeLocalPort();
    // This run shares its port and output file with the one below, so its exit status is collected
    // before the second server starts.
    ServerProcess without(serveArgs(port), dir / "out.txt");
    EXPECT_EQ(without.exitStatus(), 2);
    EXPECT_NE(readAll(dir / "out.txt").find("no API key"), std::string::npos);

    const std::string key = ServerHarness::kApiKey;
    ServerProcess server(serveArgs(port), dir / "out.txt", {{"SUNBUN_API_KEY", key}});
    ASSERT_TRUE(waitUntilServing(port));
    httplib::Client client("127.0.0.1", port);
    // The wrong key is the right one with a "0" appended. A log line quoting the rejected key
    // would therefore contain the right key too, and the searches for it at the end cover both.
    auto wrongKey = client.Post("/koruma/API/", httplib::Params{{"cid", "70003"}, {"id", "1"}, {"user_key", "k"},
                                                               {"api_key", key + "0"}});
    ASSERT_TRUE(wrongKey);
    EXPECT_EQ(wrongKey->status, 401);
    // The server is stopped before its log is read, because the STOPPED line is written on the way
    // out.
    EXPECT_EQ(server.terminate(), 0);
    const std::string log = readAll(dir / "server.log");
    EXPECT_NE(log.find("STOPPED"), std::string::npos);
    EXPECT_NE(log.find("cid=70003 -> 401"), std::string::npos);
    EXPECT_EQ(log.find(key), std::string::npos);
    EXPECT_EQ(readAll(dir / "out.txt").find(key), std::string::npos);
}

// The peak memory of the server process, from the kernel's count; 0 when unknown.
size_t peakResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel writes the figure in kB after a six-character label. From "VmHWM:   20480
        // kB", stoull skips the blanks, stops at the unit and gives 20480, which times 1024 is
        // 20971520 bytes.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// Large packs are streamed: parallel downloads of a file far larger than the bound
// must not take the server near the file's size.
TEST_F(ProgramTest, ContentDownloadsAreStreamedNotHeldInMemory) {
    const size_t packSize = 256u << 20;
    fs::create_directories(dir / "content");
    {
        std::ofstream pack(dir / "content" / "big.pack", std::ios::binary);  // sparse: cheap to make
        // Seeking to the last position and writing one byte gives the file its full 268435456
        // bytes, while the gap before it reads as zeros. The '!' is thus the one byte that shows a
        // download reached the end.
        pack.seekp(static_cast<std::streamoff>(packSize - 1));
        pack.put('!');
    }
    const int port = freeLocalPort();
    auto args = serveArgs(port);
    args.insert(args.end(), {"--content", (dir / "content").string()});
    ServerProcess server(args, dir / "out.txt", {{"SUNBUN_API_KEY", ServerHarness::kApiKey}});
    ASSERT_TRUE(waitUntilServing(port));
    // Each thread writes its own element, so no lock is needed. The element type is char because
    // the elements of a vector<bool> may share a byte, which two threads must not write at once.
    std::vector<size_t> received(2, 0);
    std::vector<char> lastByte(2, 0);
    std::vector<std::thread> downloads;
    for (size_t i = 0; i < received.size(); ++i) {
        downloads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30, 0);
            // The receiver counts each piece and lets it go, so the test does not hold the packs
            // in memory either. Returning true asks for the next piece.
            client.Get("/content/big.pack", [&](const char* data, size_t size) {
                received[i] += size;
                lastByte[i] = data[size - 1];
                return true;
            });
        });
    }
    for (auto& d : downloads) d.join();
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i], packSize);
        EXPECT_EQ(lastByte[i], '!');
    }
    // Read while the server still runs, since its /proc entry goes away with the process. An
    // unknown peak is 0 and would pass the upper bound unnoticed, hence the assertion that it is
    // above zero.
    const size_t peak = peakResidentBytes(server.pid());
    ASSERT_GT(peak, 0u);
    // The bound is 128 MiB, so holding even one whole copy of the 256 MiB pack would break it.
    EXPECT_LT(peak, packSize / 2) << "peak resident memory while serving two downloads of " << packSize << " bytes";
}

// Key files are owner-only, like the game's own: one that others may read is refused
// before the server starts, naming the file and the fix.
TEST_F(ProgramTest, KeyFilesThatOthersMayReadAreRefused) {
    const fs::path apiKey = dir / "api.key", tokenKey = dir / "token.key", kept = dir / "data" / "identity.key";
    ASSERT_TRUE(sb::writeSecretFile(apiKey, ServerHarness::kApiKey));
    ASSERT_TRUE(sb::writeSecretFile(tokenKey, "program-test-token-secret-0123"));
    ASSERT_TRUE(sb::writeSecretFile(kept, "program-test-kept-secret-0123"));
    // One row opens up one file and leaves the others owner-only. All rows take the API key from
    // its file, as no environment variable is set; the last row passes no --secret-file, so the
    // key under the data folder is the one in use.
    struct Case {
        const char* name;
        fs::path open;  // made 0644 for this row
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"--api-key-file", apiKey, {"--api-key-file", apiKey.string()}},
        {"--secret-file", tokenKey, {"--api-key-file", apiKey.string(), "--secret-file", tokenKey.string()}},
        {"the key kept under --data", kept, {"--api-key-file", apiKey.string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = freeLocalPort();
        auto args = serveArgs(port);
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        ::chmod(c.open.c_str(), 0644);
        ServerProcess refused(args, dir / "refused.txt");
        // The wait is bounded because a server that accepted the file would go on serving and not
        // exit by itself.
        EXPECT_EQ(refused.exitStatusWithin(std::chrono::seconds(10)), 2);
        const std::string out = readAll(dir / "refused.txt");
        EXPECT_NE(out.find(c.open.string()), std::string::npos) << out;
        EXPECT_NE(out.find("chmod 600"), std::string::npos) << out;

        ::chmod(c.open.c_str(), 0600);
        // The same arguments and port now work, which shows that the file mode alone caused the
        // refusal. The mode has to be back at 0600 for the next rows as well, since they all read
        // the API key file.
        ServerProcess accepted(args, dir / "accepted.txt");
        EXPECT_TRUE(waitUntilServing(port)) << readAll(dir / "accepted.txt");
        EXPECT_EQ(accepted.terminate(), 0);
        // Removed so that the next row cannot find its expected words in this row's output.
        fs::remove(dir / "refused.txt");
    }
}

TEST_F(ProgramTest, TheTokenKeyItMakesIsOwnerOnlyAndKeptAcrossStarts) {
    const fs::path kept = dir / "data" / "identity.key";
    std::vector<std::string> keys;
    for (int start = 0; start < 2; ++start) {
        const int port = freeLocalPort();
        ServerProcess server(serveArgs(port), dir / "out.txt", {{"SUNBUN_API_KEY", ServerHarness::kApiKey}});
        ASSERT_TRUE(waitUntilServing(port)) << readAll(dir / "out.txt");
        EXPECT_EQ(server.terminate(), 0);
        // The struct keyword is required here, because stat is also the name of the function
        // called below.
        struct stat st {};
        ASSERT_EQ(::stat(kept.c_str(), &st), 0);
        // The mask drops the file-type bits that st_mode carries beside the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        auto key = sb::readSecretFile(kept);
        ASSERT_TRUE(key);
        keys.push_back(*key);
    }
    EXPECT_EQ(keys[0].size(), 64u);
    EXPECT_EQ(keys[1], keys[0]);
}

TEST_F(ProgramTest, AccountAddTakesThePasswordFromStdinOrGeneratesOne) {
    // Runs the program through the shell with stdinText as its standard input and returns its exit
    // code. The output file is rewritten by each call, so add.txt holds the output of the latest
    // one.
    auto add = [&](const std::string& email, const std::string& stdinText) {
        const fs::path input = dir / "stdin.txt";
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the command reads it.
        std::ofstream(input) << stdinText;
        const std::string cmd = std::string(SUNBUN_SERVER_BIN) + " account add " + email + " --data " +
                                (dir / "data").string() + " --pbkdf2-iterations 1000 < " + input.string() + " > " +
                                (dir / "add.txt").string() + " 2>&1";
        // system() returns a wait status, not the exit code: an exit with 1 typically comes back
        // as 256, and the macro takes the 1 out of it.
        return WEXITSTATUS(std::system(cmd.c_str()));
    };
    EXPECT_EQ(add("given@example.com", "my-password-1\n"), 0);
    EXPECT_EQ(readAll(dir / "add.txt").find("password:"), std::string::npos) << "a given password is not echoed";
    EXPECT_EQ(add("given@example.com", "another-pass\n"), 1) << "the e-mail has an account";
    EXPECT_EQ(add("short@example.com", "short\n"), 1);
    ASSERT_EQ(add("made@example.com", ""), 0);
    const std::string out = readAll(dir / "add.txt");
    const size_t at = out.find("password: ");
    ASSERT_NE(at, std::string::npos) << out;
    // The label is 10 characters long. With the label at 20 and the line end at 46, the password
    // starts at 30 and has 46 - 20 - 10 = 16 characters.
    const std::string generated = out.substr(at + 10, out.find('\n', at) - at - 10);
    EXPECT_GE(generated.size(), 16u);

    // Both passwords sign in on a server over the same data folder.
    const int port = freeLocalPort();
    ServerProcess server(serveArgs(port), dir / "out.txt", {{"SUNBUN_API_KEY", ServerHarness::kApiKey}});
    ASSERT_TRUE(waitUntilServing(port));
    httplib::Client client("127.0.0.1", port);
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second pair then converts to that type.
    for (auto [email, password] : {std::pair<std::string, std::string>{"given@example.com", "my-password-1"},
                                   {"made@example.com", generated}}) {
        auto r = client.Post("/identity/signin", httplib::Params{{"email", email}, {"password", password}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << email;
    }
}

}  // namespace
}  // namespace server::test
