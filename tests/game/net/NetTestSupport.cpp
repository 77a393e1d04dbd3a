/*
 * Implements a scripted HTTP server and the fixture that drives the client against it. Each
 * request is recorded first, then a text key built from its cid field or its path picks the canned
 * reply, and an unknown key gets the default 500. Handlers run on server threads while the test
 * sets replies and reads records, so one mutex guards the replies, the records and the release
 * flag. The fixture points the client's settings at the server and steps the World in small
 * frames, so game time moves only while run() or runUntil() is looping.
 */
#include "tests/game/net/NetTestSupport.h"

#include <chrono>
#include <random>
#include <thread>

namespace game::test {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns '+' into a space and %XX into one byte, so "a%20b+c" becomes "a b c". A '%' without two
// hex digits after it is kept as it stands.
std::string formDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The fields of a URL-encoded form body, in their order (a server's own parser
// would sort them by name).
sb::FormFields parseForm(std::string_view body) {
    // "a=1&b" gives ("a","1") and ("b",""): a pair without '=' keeps its whole text as the name.
    // Splitting comes before decoding, so an encoded %26 or %3D stays inside its value.
    sb::FormFields fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const size_t eq = pair.find('=');
        fields.emplace_back(formDecode(pair.substr(0, eq)),
                            eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1)));
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    }
    return fields;
}

}  // namespace

std::string RecordedRequest::field(const std::string& name) const {
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return {};
}

CannedApiServer::CannedApiServer() {
    m_http.server().Post(kApiPath, [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r{"POST", req.path, parseForm(req.body)};
        // The key must be built before r is moved into the record list.
        const std::string key = "cid:" + r.field("cid");
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(std::move(r));
        }
        // Called after the lock's scope has closed, because answer() takes the same non-recursive
        // mutex.
        answer(key, res);
    });
    m_http.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(RecordedRequest{"GET", req.path, {}});
        }
        answer("GET:" + req.path, res);
    });
    m_http.start();
}

CannedApiServer::~CannedApiServer() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that a handler about to wait can't miss it. It comes before
        // stop(), so held handlers wake at once instead of sitting out their 30 s.
        m_releasing = true;
    }
    m_released.notify_all();
    m_http.stop();
}

void CannedApiServer::reply(int cid, int status, std::string body) {
    std::lock_guard lock(m_mutex);
    m_replies["cid:" + std::to_string(cid)] = CannedReply{status, std::move(body), false};
}

void CannedApiServer::hold(int cid) {
    std::lock_guard lock(m_mutex);
    m_replies["cid:" + std::to_string(cid)] = CannedReply{200, "{}", true};
}

void CannedApiServer::replyGet(const std::string& path, int status, std::string body) {
    std::lock_guard lock(m_mutex);
    m_replies["GET:" + path] = CannedReply{status, std::move(body), false};
}

void CannedApiServer::holdGet(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_replies["GET:" + path] = CannedReply{200, "", true};
}

std::vector<RecordedRequest> CannedApiServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<RecordedRequest> CannedApiServer::posts(int cid) const {
    std::vector<RecordedRequest> out;
    for (auto& r : requests())
        if (r.method == "POST" && r.field("cid") == std::to_string(cid)) out.push_back(r);
    return out;
}

CannedReply CannedApiServer::answerFor(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_replies.find(key);
    return it == m_replies.end() ? CannedReply{} : it->second;
}

void CannedApiServer::answer(const std::string& key, httplib::Response& res) {
    const CannedReply canned = answerFor(key);
    if (canned.hold) {
        std::unique_lock lock(m_mutex);
        // The wait gives the mutex up, so other requests are still recorded and answered while
        // this one is held.
        m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_releasing; });
    }
    res.status = canned.status;
    res.set_content(canned.body, "application/json");
}

std::string q(std::string text) {
    for (char& c : text)
        if (c == '\'') c = '"';
    return text;
}

NetFixture::NetFixture() {
    settings.baseUrl = server.url(kApiPath);
    settings.apiKey = "KEY" + std::string(189, 'k');  // a 192-character value like the real one
    settings.appVersion = "1.4.2";
    settings.timeoutSeconds = 5;
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("sb-net-test-" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    world = std::make_unique<sb::World>();
    web = &world->addSubsystem<sb::WebClient>();
    world->setSettings(std::make_unique<sb::StoredSettings>(folder / "settings.json"));
}

NetFixture::~NetFixture() {
    // The World and its settings store go before the folder they write to.
    world.reset();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(folder, ec);
}

ApiConnection NetFixture::api() { return ApiConnection::of(*world, settings); }

bool NetFixture::runUntil(const std::function<bool()>& done) {
    // The limit is wall-clock time, while each pass adds frameSeconds of game time. The 1 ms sleep
    // lets the server threads work between frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        world->frame(frameSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double NetFixture::run(sb::Routine routine) {
    const double startedAt = world->time().time;
    const sb::RoutineHandle h = world->routines().start(std::move(routine), nullptr);
    // The failure is non-fatal, so the caller still gets the game time spent so far.
    if (!runUntil([&] { return !world->routines().isRunning(h); }))
        ADD_FAILURE() << "the operation's routine did not end within 10 s";
    return world->time().time - startedAt;
}

std::vector<std::string> NetFixture::logLinesWith(const std::string& part) const {
    std::vector<std::string> out;
    for (auto& t : log.texts())
        if (t.find(part) != std::string::npos) out.push_back(t);
    return out;
}

}  // namespace game::test
