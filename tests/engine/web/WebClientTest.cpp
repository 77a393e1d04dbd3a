// WebClient against a real HTTP server on 127.0.0.1.

#include "engine/web/WebClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace sb {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Handlers of "/gate/N" wait until the test opens gate N, so a test decides when
// each answer leaves the server, without timing guesses.
class Gates {
public:
    // An opened gate stays open, so a request that reaches it later passes without waiting.
    void open(int id) {
        std::lock_guard lock(m_mutex);
        m_open.insert(id);
        // Handlers and the test wait on the same condition variable with different conditions, so
        // all of them are woken and each checks its own.
        m_changed.notify_all();
    }
    void openAll() {
        std::lock_guard lock(m_mutex);
        // Covers gates no request has reached yet as well, which is what the fixture's destructor
        // needs.
        m_all = true;
        m_changed.notify_all();
    }
    // Server side: blocks until gate id opens (true) or a safety limit passes (false).
    bool pass(int id) {
        std::unique_lock lock(m_mutex);
        // Counted before the wait starts, and announced at once, so waitArrived() sees a request
        // while it is still being held.
        ++m_arrived;
        m_changed.notify_all();
        // wait_for releases the mutex while it sleeps, so open() can get in. The condition is
        // checked before sleeping too, so a gate opened earlier is not missed.
        return m_changed.wait_for(lock, 20s, [&] { return m_all || m_open.count(id) > 0; });
    }
    // Test side: waits up to `limit` until n requests have reached their gates.
    bool waitArrived(int n, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        // m_arrived never goes down: n is the total number of arrivals since the fixture was
        // built, not the number held at this moment.
        return m_changed.wait_for(lock, limit, [&] { return m_arrived >= n; });
    }

private:
    // Guards m_open, m_arrived and m_all, which server threads and the test thread both use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_open;
    int m_arrived = 0;
    bool m_all = false;
};

// What the /record route keeps of a request. The params are sorted by key, so a check of the
// sending order has to use the raw body.
struct SeenRequest {
    std::string method;
    std::string body;
    std::string contentType;
    std::string userAgent;
    std::string extraHeader;
    std::multimap<std::string, std::string> params;  // as the server decoded them
};

// Gives each test a fresh server with routes that answer, record, hold back, flood or stall.
// Handlers run on the server's threads, so what they share with the test goes through Gates or
// m_seenMutex.
class WebClientTest : public ::testing::Test {
protected:
    // Registers the routes before the server starts. The numbers in their paths are regex groups,
    // read back through matches[1].
    WebClientTest() {
        auto& s = http.server();
        s.Post(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int status = std::stoi(req.matches[1]);
            res.status = status;
            res.set_content("answer " + std::to_string(status), "text/plain");
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int status = std::stoi(req.matches[1]);
            res.status = status;
            res.set_content("got " + std::to_string(status), "text/plain");
        });
        // Serves both POST and GET. Each request overwrites the last one, so a test reads seen()
        // after its answer has arrived and before it sends another.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_seenMutex);
            m_seen = SeenRequest{req.method, req.body, req.get_header_value("Content-Type"),
                                 req.get_header_value("User-Agent"), req.get_header_value("X-Extra"),
                                 {req.params.begin(), req.params.end()}};
            res.set_content("recorded", "text/plain");
        };
        s.Post("/record", record);
        s.Get("/record", record);
        auto gate = [this](const httplib::Request& req, httplib::Response& res) {
            const int id = std::stoi(req.matches[1]);
            // The result is not used: if the time limit passes, the handler answers all the same.
            // Tests that need a held request rely on timeouts well below 20 s.
            gates.pass(id);
            res.set_content("gate " + std::to_string(id), "text/plain");
        };
        s.Post(R"(/gate/(\d+))", gate);
        s.Get(R"(/gate/(\d+))", gate);
        // N bytes with their length announced.
        s.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // set_content knows the full size and sends it as Content-Length, so a client can
            // judge the size before any of the body arrives.
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "application/octet-stream");
        });
        // No length, no end in sight: 64 KiB chunks until the client goes (or 64 MiB).
        s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // The server calls the provider again and again, with offset as the number of bytes
            // sent so far. Chunked replies carry no total length, so the client can only count
            // what comes in.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= (64u << 20)) {
                    sink.done();
                    return true;
                }
                const std::string chunk(64 << 10, 'e');
                // A failed write returns false, which ends the reply once the client has gone.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Slow but never still: 12 x 100 bytes, 40 ms apart (about half a second).
        s.Get("/drip", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // The offset grows by 100 per call, so the thirteenth call sees 1200 and ends the
                // reply.
                if (offset >= 1200) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(40ms);
                const std::string chunk(100, 'd');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // 100 bytes, 0.6 s of silence, 100 more.
        s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 200) {
                    sink.done();
                    return true;
                }
                // The first call, at offset 0, sends without delay. The second, at 100, sleeps
                // first, which places the silence in the middle of a body that has already begun.
                if (offset > 0) std::this_thread::sleep_for(600ms);
                const std::string chunk(100, 's');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        http.start();
    }
    // Runs before the members are destroyed. Without it, a handler still waiting at a gate such as
    // 99 could hold up the server's stop until its 20 s limit.
    ~WebClientTest() override { gates.openAll(); }  // lets held handlers end before the server stops

    // Pumps until the request completes, for at most `limit`; a test failure if it does not.
    Result<WebResponse> await(WebClient& client, const Async<WebResponse>& async,
                              std::chrono::milliseconds limit = 10s) {
        // The steady clock keeps the limit unaffected by changes of the system time.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!async.done() && std::chrono::steady_clock::now() < deadline) {
            // Requests complete only inside pump(), so waiting without calling it would never end
            // before the deadline.
            client.pump();
            std::this_thread::sleep_for(1ms);
        }
        if (!async.done()) {
            // ASSERT macros need a function returning void, so the failure is recorded here and an
            // error is returned. A test that expects an error therefore still fails if the request
            // never completed.
            ADD_FAILURE() << "request did not complete within " << limit.count() << " ms";
            return makeError("did not complete");
        }
        return async.result();
    }

    // Pumps until n requests are held at their gates on the server.
    bool pumpUntilArrived(WebClient& client, int n) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            client.pump();
            // Doubles as the pause between pumps: it returns as soon as the nth request arrives,
            // or after 2 ms to let the client have its next turn.
            if (gates.waitArrived(n, 2ms)) return true;
        }
        return false;
    }

    SeenRequest seen() {
        // Returns a copy made under the lock, so the test can look at it while handlers go on
        // running.
        std::lock_guard lock(m_seenMutex);
        return m_seen;
    }

    Gates gates;  // declared before the server: outlives its handlers
    test::TestHttpServer http;

private:
    std::mutex m_seenMutex;
    SeenRequest m_seen;
};

// --- urlEncodeForm ---------------------------------------------------------------

TEST(UrlEncodeForm, EncodesFieldsInOrder) {
    struct Case {
        // An ordered list of pairs, not a map, so the order of the fields is part of what is
        // checked.
        FormFields fields;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"cid", "10001"}}, "cid=10001"},
        {{{"cid", "10002"}, {"name", ""}, {"app_version", "1.2.0"}}, "cid=10002&name=&app_version=1.2.0"},
        {{{"z", "1"}, {"a", "2"}}, "z=1&a=2"},  // order kept, not sorted
        {{{"a b", "x&y=z+w"}}, "a+b=x%26y%3Dz%2Bw"},
        {{{"k", "-._~"}}, "k=-._~"},
        {{{"k", "/?%#"}}, "k=%2F%3F%25%23"},
        {{{"name", "Lu\xC3\xADsa"}}, "name=Lu%C3%ADsa"},  // UTF-8 bytes, upper-case hex
        {{{"k", "\n\x7F"}}, "k=%0A%7F"},
    };
    // A space becomes "+", so a real plus must become %2B. The name with an accented i shows that
    // encoding goes byte by byte: its two UTF-8 bytes give %C3 and %AD.
    for (const auto& c : cases) EXPECT_EQ(urlEncodeForm(c.fields), c.expected);
}

// --- answers ---------------------------------------------------------------------

TEST_F(WebClientTest, EveryStatusIsAResponseWithItsBody) {
    WebClient client;
    // Error statuses such as 403 and 500 count as ok() too. A Result holds an error only when no
    // complete answer came back, so callers have to look at the status themselves.
    for (const long status : {200L, 201L, 403L, 422L, 500L}) {
        const auto r = await(client, client.post(http.url("/status/" + std::to_string(status)), {{"cid", "1"}}));
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->body, "answer " + std::to_string(status));
    }
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(WebClientTest, PostSendsFormFieldsInOrderAndEncoded) {
    WebClient client;
    // The values contain the characters that have a meaning in a form body, such as +, &, =, % and
    // the space. Any left unescaped would change what the server decodes.
    const FormFields fields = {
        {"cid", "10001"},
        {"email", "ana+test@example.org"},
        {"name", "Ana Lu\xC3\xADsa & co = 100%"},
        {"tokens", "a/b+c=="},
        {"app_version", "1.0.3"},
    };
    const auto r = await(client, client.post(http.url("/record"), fields));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->status, 200);

    const SeenRequest req = seen();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.contentType, "application/x-www-form-urlencoded");
    // The server's own decoder gives back every value exactly.
    EXPECT_EQ(req.params, (std::multimap<std::string, std::string>(fields.begin(), fields.end())));
    // And the wire order is the given one.
    std::vector<std::string> keys;
    // Splits the body at each "&". In "cid=10001&email=..." the first one is at 9, so the pair is
    // characters 0 to 8 and the next starts at 10. After the last pair find() gives npos, which
    // min() turns into the body's size, and start then passes it and ends the loop.
    for (size_t start = 0; start <= req.body.size();) {
        const size_t end = std::min(req.body.find('&', start), req.body.size());
        const std::string pair = req.body.substr(start, end - start);
        keys.push_back(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"cid", "email", "name", "tokens", "app_version"}));
}

TEST_F(WebClientTest, GetSendsHeadersAndReturnsTheBody) {
    WebClient client(WebClientConfig{.userAgent = "SunbunTest/2"});
    WebRequestOptions options;
    options.headers = {{"X-Extra", "yes"}};
    const auto r = await(client, client.get(http.url("/record"), options));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "recorded");
    const SeenRequest req = seen();
    EXPECT_EQ(req.method, "GET");
    // The recording route is shared with POST, so the method and the empty body together show that
    // a real GET was sent.
    EXPECT_EQ(req.body, "");
    EXPECT_EQ(req.userAgent, "SunbunTest/2");
    EXPECT_EQ(req.extraHeader, "yes");

    // A 404 is an answer like any other for GET as well: the result is ok and carries the status
    // and body.
    const auto missing = await(client, client.get(http.url("/status/404")));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, "got 404");
}

// --- concurrency and the main thread ---------------------------------------------

TEST_F(WebClientTest, RequestsInFlightCompleteIndependently) {
    WebClient client;
    // Each request's index equals its gate number, which the loops below rely on when they use id
    // for both.
    const Async<WebResponse> requests[] = {
        client.post(http.url("/gate/0"), {{"n", "0"}}),
        client.get(http.url("/gate/1")),
        client.post(http.url("/gate/2"), {{"n", "2"}}),
    };
    EXPECT_EQ(client.inFlight(), 3u);
    // All three held by the server at once: they really are in flight together.
    ASSERT_TRUE(pumpUntilArrived(client, 3));
    // With the gates still shut, pumping alone must not complete anything.
    for (int n = 0; n < 50; ++n) client.pump();
    for (const auto& r : requests) EXPECT_FALSE(r.done());

    std::set<int> opened;
    // Opened in a different order from the one they were started in, so a client that completed
    // requests first in, first out would fail here.
    for (const int id : {2, 0, 1}) {
        gates.open(id);
        opened.insert(id);
        const auto r = await(client, requests[id]);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->body, "gate " + std::to_string(id));
        // Falls from 2 to 1 to 0 as the gates open, so a completed request no longer counts as in
        // flight.
        EXPECT_EQ(client.inFlight(), 3u - opened.size());
        for (int other = 0; other < 3; ++other) {
            EXPECT_EQ(requests[other].done(), opened.count(other) > 0)
                << "request " << other << " after opening gate " << id;
        }
    }
}

TEST_F(WebClientTest, CompletesOnlyInsidePumpOnTheCallingThread) {
    WebClient client;
    // Set only around the pump() call below, which lets the callback tell whether it was run from
    // there.
    bool insidePump = false;
    int calls = 0;
    std::thread::id callbackThread;
    const auto async = client.post(http.url("/status/200"), {{"cid", "1"}});
    // The callback writes to locals of this test by reference, so they are declared before it and
    // live until the client is gone.
    async.then([&](const Result<WebResponse>& r) {
        ++calls;
        EXPECT_TRUE(insidePump) << "completed outside pump()";
        EXPECT_TRUE(r.ok());
        callbackThread = std::this_thread::get_id();
    });
    std::this_thread::sleep_for(100ms);  // time enough for any background worker to finish
    EXPECT_FALSE(async.done());

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // A loop of its own instead of await(), because the flag has to be switched around each single
    // pump().
    while (!async.done() && std::chrono::steady_clock::now() < deadline) {
        insidePump = true;
        client.pump();
        insidePump = false;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
}

TEST_F(WebClientTest, CallbackMayStartTheNextRequest) {
    WebClient client;
    // Empty until the callback fills it, and valid() tells the two states apart. It is declared
    // outside the callback so the test can wait for the second request afterwards.
    Async<WebResponse> second;
    client.post(http.url("/status/200"), {{"cid", "10003"}}).then([&](const Result<WebResponse>& r) {
        ASSERT_TRUE(r.ok());
        // This runs inside pump(), while the client is completing the first request, so starting a
        // request must not disturb that work.
        second = client.post(http.url("/status/201"), {{"cid", "30004"}});
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits for the callback first, as there is no second request to hand to await() before it has
    // run.
    while (!second.valid() && std::chrono::steady_clock::now() < deadline) {
        client.pump();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(second.valid());
    const auto r = await(client, second);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->status, 201);
}

// --- transport failures ----------------------------------------------------------

TEST_F(WebClientTest, TimeOutCompletesWithATimedOutError) {
    struct Case {
        const char* name;
        WebClientConfig config;
        WebRequestOptions options;
    };
    // The same 0.2 s comes once from the request and once from the client. Options without a
    // timeout fall back to the client's setting.
    const Case cases[] = {
        {"per request", WebClientConfig{}, WebRequestOptions{.timeoutSeconds = 0.2}},
        {"client default", WebClientConfig{.timeoutSeconds = 0.2}, WebRequestOptions{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebClient client(c.config);
        // Gate 99 never opens: the server would hold the answer for far longer than the await.
        const auto r = await(client,
                             client.post(http.url("/gate/99?user_key=QUERYSECRET"),
                                         {{"api_key", "FORMSECRET"}}, c.options),
                             5s);
        ASSERT_FALSE(r.ok());
        EXPECT_THAT(r.error().message, StartsWith("timed out after 0.2 s"));
        // The URL appears without its query string. Neither query values nor form fields may reach
        // the message, since both can carry keys.
        EXPECT_THAT(r.error().message, HasSubstr("POST " + http.url("/gate/99")));
        EXPECT_THAT(r.error().message, Not(HasSubstr("FORMSECRET")));
        EXPECT_THAT(r.error().message, Not(HasSubstr("QUERYSECRET")));
        // A timed-out request leaves the client's count even though the server still holds its
        // handler.
        EXPECT_EQ(client.inFlight(), 0u);
    }
}

TEST_F(WebClientTest, TransportFailuresCompleteWithAnError) {
    std::string neverServed;
    {
        test::TestHttpServer closed;  // bound, then released unused: nothing listens there now
        neverServed = closed.url("/x");
    }
    test::TestHttpServer stopped;  // served, then stopped: its port refuses connections
    // Started and stopped before any request is made, so the URL stays well formed while
    // connecting to it fails.
    stopped.start();
    stopped.stop();
    struct Case {
        std::string url;
        std::string messageStart;
    };
    const Case cases[] = {
        {neverServed, "GET " + neverServed + " failed: "},
        {stopped.url("/x"), "GET " + stopped.url("/x") + " failed: "},
        {"file:///etc/hostname", "GET file:///etc/hostname failed: "},  // only http and https
        {"not a url", "GET not a url failed: "},
    };
    // One client runs all the cases, so a failure must not keep it from handling the next request.
    WebClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto r = await(client, client.get(c.url));
        ASSERT_FALSE(r.ok());
        EXPECT_THAT(r.error().message, StartsWith(c.messageStart));
        // The expected start ends in "failed: ", so a longer message means that some reason
        // follows it.
        EXPECT_GT(r.error().message.size(), c.messageStart.size()) << "no reason given";
    }
}

// --- limits: reply size, stalls ---------------------------------------------------

TEST_F(WebClientTest, RepliesOverTheirCapFail) {
    struct Case {
        const char* path;
        // An empty value is passed on as it is and leaves the client's default in force. The
        // expected message then names 16 * 1024 * 1024 = 16777216 bytes.
        std::optional<size_t> cap;  // empty: the client's default of 16 MiB
        bool accepted;
    };
    const Case cases[] = {
        {"/endless", std::nullopt, false},  // was read whole, however long it ran
        {"/bytes/1000", 1000, true},
        {"/bytes/1001", 1000, false},  // refused on its announced length
        {"/endless", 100000, false},
    };
    WebClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap.value_or(0)));
        const auto r = await(client, client.get(http.url(c.path), {.maxReplyBytes = c.cap}));
        ASSERT_EQ(r.ok(), c.accepted) << (r.ok() ? "" : r.error().message);
        if (c.accepted) {
            // The cap is inclusive: a reply of exactly 1000 bytes passes a cap of 1000, while 1001
            // fails.
            EXPECT_EQ(r->body.size(), *c.cap);
        } else {
            EXPECT_THAT(r.error().message, HasSubstr("GET " + http.url(c.path) + " failed: the reply is larger than " +
                                                     std::to_string(c.cap.value_or(16u << 20)) + " bytes"));
        }
    }
}

TEST_F(WebClientTest, AStalledTransferTimesOutAndASlowOneDoesNot) {
    WebClient client;
    // No whole-request limit: only silence ends a transfer.
    const WebRequestOptions patient{.timeoutSeconds = 0.0, .stallSeconds = 0.2};
    // The transfer takes about 12 * 40 = 480 ms, more than twice the stall limit, yet passes
    // because each chunk starts the count of silence again.
    const auto slow = await(client, client.get(http.url("/drip"), patient));
    ASSERT_TRUE(slow.ok()) << slow.error().message;
    EXPECT_EQ(slow->body, std::string(1200, 'd'));

    const auto stalled = await(client, client.get(http.url("/stall"), patient));
    ASSERT_FALSE(stalled.ok()) << "the silent second went unnoticed";
    EXPECT_THAT(stalled.error().message, StartsWith("timed out: nothing arrived for 0.2 s: GET " + http.url("/stall")));

    // The whole-request limit still cuts a slow transfer for callers that want it.
    const auto cut = await(client, client.get(http.url("/drip"), {.timeoutSeconds = 0.2}));
    ASSERT_FALSE(cut.ok());
    EXPECT_THAT(cut.error().message, StartsWith("timed out after 0.2 s"));
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(WebClientTest, ABodySinkTakesTheBodyWithItsStatusAndMayStopIt) {
    WebClient client;
    std::string taken;
    std::set<long> statuses;
    WebRequestOptions options;
    // May be called several times for one body, so the pieces are appended, and the set collects
    // each status reported along with them.
    options.onBody = [&](long status, std::string_view bytes) {
        statuses.insert(status);
        taken.append(bytes);
        return true;
    };
    const auto r = await(client, client.get(http.url("/status/404"), options));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->status, 404);
    // With a sink in place the body goes there and the response's own stays empty, while the
    // status is still filled in.
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(taken, "got 404");
    EXPECT_EQ(statuses, std::set<long>{404});

    size_t seen = 0;
    options.onBody = [&](long, std::string_view bytes) {
        seen += bytes.size();
        // Returning false asks the client to stop. That happens at the first piece that brings the
        // total to 200000 or more, long before the 16 MiB default cap could end the transfer.
        return seen < 200000;
    };
    const auto stopped = await(client, client.get(http.url("/endless"), options));
    ASSERT_FALSE(stopped.ok());
    EXPECT_THAT(stopped.error().message, HasSubstr("stopped by its reader"));
    // The total was below 200000 before the last piece, so this leaves room for that piece but not
    // for a transfer that ran on.
    EXPECT_LT(seen, 400000u);
}

TEST_F(WebClientTest, DestroyingTheClientCancelsRequestsInFlight) {
    // Held by pointer, so the test can choose the moment of destruction and still look at the
    // results afterwards.
    auto client = std::make_unique<WebClient>();
    const auto first = client->post(http.url("/gate/7"), {{"api_key", "FORMSECRET"}});
    const auto second = client->get(http.url("/gate/8"));
    // Both requests must have reached the server first, so that the destructor meets transfers
    // that are really under way.
    ASSERT_TRUE(pumpUntilArrived(*client, 2));

    Async<WebResponse> startedWhileClosing;
    std::string firstMessage;
    WebClient* closing = client.get();  // the unique_ptr reads null while it deletes
    first.then([&](const Result<WebResponse>& r) {
        ASSERT_FALSE(r.ok());
        firstMessage = r.error().message;
        // Starts a request from a callback that runs during the client's destruction. It must
        // still be completed, as nobody could pump it later.
        startedWhileClosing = closing->get(http.url("/status/200"));
    });
    // Completes the open requests on the way out, so their callbacks run inside this call and no
    // pump() is needed.
    client.reset();

    EXPECT_EQ(firstMessage, "cancelled: POST " + http.url("/gate/7"));
    // Results outlive the client: the Async keeps its outcome after the client is gone, even for a
    // request that had no callback.
    ASSERT_TRUE(second.done());
    ASSERT_FALSE(second.result().ok());
    EXPECT_EQ(second.result().error().message, "cancelled: GET " + http.url("/gate/8"));
    ASSERT_TRUE(startedWhileClosing.valid());
    ASSERT_TRUE(startedWhileClosing.done());
    // The late request ends as cancelled as well, so a caller waiting for it gets an answer
    // instead of hanging.
    EXPECT_THAT(startedWhileClosing.result().error().message, StartsWith("cancelled"));
}

}  // namespace
}  // namespace sb
