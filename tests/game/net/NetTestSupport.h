#pragma once
// The game server stand-in for the online client's tests: a real HTTP server on
// 127.0.0.1 that records every request (form fields in the order sent) and answers
// each command code with the reply the test set for it; plus a fixture with a World,
// its WebClient and stored settings, that runs an operation's routine frame by frame
// until it ends.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "game/net/ApiSettings.h"
#include "tests/support/TestHttpServer.h"

namespace game::test {

inline constexpr const char* kApiPath = "/koruma/API/";

struct RecordedRequest {
    std::string method;
    std::string path;
    sb::FormFields fields;  // decoded, in the order they were sent
    // The value of the first field `name`, or "" when it is absent.
    std::string field(const std::string& name) const;
};

struct CannedReply {
    int status = 500;
    std::string body;
    bool hold = false;  // answer only when the server shuts down: the client times out first
};

class CannedApiServer {
public:
    CannedApiServer();
    ~CannedApiServer();  // releases held answers, then stops

    // The answer to every later post of command `cid` (default: 500 with an empty body).
    void reply(int cid, int status, std::string body);
    void hold(int cid);
    // The answer to every GET of `path`.
    void replyGet(const std::string& path, int status, std::string body);
    void holdGet(const std::string& path);

    std::vector<RecordedRequest> requests() const;
    // The recorded posts of command `cid`.
    std::vector<RecordedRequest> posts(int cid) const;

    std::string url(const std::string& path) const { return m_http.url(path); }

private:
    CannedReply answerFor(const std::string& key) const;
    void answer(const std::string& key, httplib::Response& res);

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_releasing = false;
    std::map<std::string, CannedReply> m_replies;  // "cid:N" or "GET:/path"
    std::vector<RecordedRequest> m_requests;
    sb::test::TestHttpServer m_http;  // last member: stops before the state above goes
};

// `json` with its double quotes written as single quotes, for readable fixtures:
// q("{'code':200}") == "{\"code\":200}".
std::string q(std::string text);

class NetFixture : public ::testing::Test {
protected:
    NetFixture();
    ~NetFixture() override;

    ApiConnection api();
    // Runs a free routine until it ends (at most 10 s of wall-clock time; a test
    // failure if it does not). Returns the game time it took.
    double run(sb::Routine routine);
    // Frames until `done` is true (at most 10 s); false if it never was.
    bool runUntil(const std::function<bool()>& done);

    // Log texts that contain `part`.
    std::vector<std::string> logLinesWith(const std::string& part) const;

    CannedApiServer server;
    ApiSettings settings;
    double frameSeconds = 1.0 / 60;  // game time of each frame run()/runUntil() drive
    std::filesystem::path folder;  // a fresh folder for the stored settings
    sb::LogCapture log;
    std::unique_ptr<sb::World> world;  // made last, destroyed first: its requests end before the server
    sb::WebClient* web = nullptr;
};

}  // namespace game::test
