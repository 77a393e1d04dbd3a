// The server's connection handling under clients that are slow, idle, too many or
// too large: raw sockets on 127.0.0.1 that trickle, hold or flood, next to ordinary
// requests that must still be answered. Time-outs are set to a fraction of a second.

#include "tests/server/ServerHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace server::test {
namespace {

using namespace std::chrono_literals;

void shortTimeouts(ServerConfig& c) {
    c.threads = 2;
    c.requestTimeoutMs = 300;
    c.keepAliveTimeoutMs = 300;
    c.maxConnections = 64;
}

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the peer closed (or reset) the connection within `limit`.
bool closedByPeer(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

bool versionAnswered(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(3, 0);  // generous: the suite runs beside others, under sanitizers too
    client.set_read_timeout(3, 0);
    auto res = client.Get("/koruma/version.txt");
    return res && res->status == 200;
}

// Clients that send a request a piece at a time, never finishing it, for `span` or
// until they go out of scope: header lines, or the chunks of a body.
class Tricklers {
public:
    enum Kind { Headers, ChunkedBody };
    Tricklers(int port, int count, std::chrono::milliseconds span, Kind kind = Headers) {
        for (int i = 0; i < count; ++i) m_fds.push_back(connectTo(port));
        m_thread = std::thread([this, span, kind] {
            const auto until = std::chrono::steady_clock::now() + span;
            const std::string head = kind == Headers ? "GET /koruma/version.txt HTTP/1.1\r\n"
                                                     : "POST /koruma/API/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                                                       "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
            for (int fd : m_fds) send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            for (int line = 0; std::chrono::steady_clock::now() < until && !m_stop; ++line) {
                const std::string piece = kind == Headers ? "X-Slow-" + std::to_string(line) + ": 1\r\n" : "1\r\na\r\n";
                for (int fd : m_fds) send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(100ms);
            }
            m_done = std::chrono::steady_clock::now() >= until;
        });
    }
    ~Tricklers() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds) close(fd);
    }
    bool done() const { return m_done; }  // the span ran out
    // How many of them the server has closed, waiting up to `limit` for each.
    int closedWithin(std::chrono::milliseconds limit) const {
        int closed = 0;
        for (int fd : m_fds) closed += closedByPeer(fd, limit);
        return closed;
    }

private:
    std::vector<int> m_fds;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
};

TEST(PooledServerTest, SlowClientsNeitherStarveOthersNorDelayTheStop) {
    ServerHarness h(Backend::Sqlite, shortTimeouts);
    ASSERT_TRUE(h.started());
    {
        // The span is far longer than the checks need, so a loaded machine cannot
        // outlast it; the tricklers stop when they go out of scope.
        Tricklers headers(h.port(), 20, 20s, Tricklers::Headers);
        Tricklers bodies(h.port(), 20, 20s, Tricklers::ChunkedBody);
        std::this_thread::sleep_for(50ms);
        int answered = 0;
        for (int i = 0; i < 10; ++i) answered += versionAnswered(h.port());
        EXPECT_EQ(answered, 10) << "two request threads, forty clients trickling headers or bodies";
        EXPECT_EQ(headers.closedWithin(3000ms), 20) << "each is cut at its request time-out";
        EXPECT_EQ(bodies.closedWithin(3000ms), 20);
        EXPECT_FALSE(headers.done());
    }
    // Idle keep-alive connections and half-sent requests do not hold the stop up: it
    // ends while the trickling clients are still at it.
    Tricklers slow(h.port(), 20, 20s);
    httplib::Client idle("127.0.0.1", h.port());
    idle.set_keep_alive(true);
    ASSERT_TRUE(idle.Get("/koruma/version.txt"));
    std::this_thread::sleep_for(50ms);
    h.server().stop();
    EXPECT_FALSE(slow.done());
    EXPECT_EQ(slow.closedWithin(0ms), 20);
}

TEST(PooledServerTest, ConnectionsBeyondTheLimitAreClosedAndTheLimitFreesUp) {
    ServerHarness h(Backend::Sqlite, [](ServerConfig& c) {
        shortTimeouts(c);
        c.maxConnections = 4;
    });
    ASSERT_TRUE(h.started());
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) held.push_back(connectTo(h.port()));
    const int extra = connectTo(h.port());
    EXPECT_TRUE(closedByPeer(extra, 2000ms)) << "a fifth connection over a limit of four";
    // The four say nothing and run out of time; the slots are free again.
    for (int fd : held) EXPECT_TRUE(closedByPeer(fd, 3000ms));
    EXPECT_TRUE(versionAnswered(h.port()));
    for (int fd : held) close(fd);
    close(extra);
}

struct Upload {
    std::string reply;  // what came back, up to the end of the connection
    size_t sent = 0;    // body bytes the server took before answering
};

// Sends `head`, then up to `total` body bytes ('a's, in chunked framing when asked)
// for as long as the server reads them, then collects its reply.
Upload upload(int port, const std::string& head, size_t total, bool chunked) {
    Upload u;
    const int fd = connectTo(port);
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    const std::string piece(64 * 1024, 'a');
    std::string frame = chunked ? "10000\r\n" + piece + "\r\n" : piece;
    size_t offset = 0;
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (u.sent < total && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) break;  // the server answered early
        const ssize_t n = send(fd, frame.data() + offset, frame.size() - offset, MSG_NOSIGNAL);
        if (n <= 0) break;
        offset += static_cast<size_t>(n);
        if (offset == frame.size()) {
            offset = 0;
            u.sent += piece.size();
        }
    }
    fcntl(fd, F_SETFL, 0);
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof(buf), 0)) > 0;) u.reply.append(buf, static_cast<size_t>(n));
    close(fd);
    return u;
}

TEST(PooledServerTest, ABodyOverTheLimitIsRefusedWhileItArrives) {
    ServerHarness h(Backend::Sqlite);
    ASSERT_TRUE(h.started());
    const size_t total = 64u << 20;  // far beyond what the server may buffer
    const std::string post = "POST /koruma/API/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    struct Case {
        const char* name;
        std::string head;
        bool chunked;
    } cases[] = {
        {"chunked", post + "Transfer-Encoding: chunked\r\n\r\n", true},
        {"declared length", post + "Content-Length: " + std::to_string(total) + "\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Upload u = upload(h.port(), c.head, total, c.chunked);
        EXPECT_EQ(u.reply.rfind("HTTP/1.1 413", 0), 0u) << u.reply.substr(0, 200);
        EXPECT_NE(u.reply.find(R"("code":413)"), std::string::npos) << u.reply.substr(0, 400);
        EXPECT_LT(u.sent, 8u << 20) << "the server read on to the end before refusing";
    }
    // Headers without end.
    Upload head = upload(h.port(), "GET /koruma/version.txt HTTP/1.1\r\nX-Long: " + std::string(20 * 1024, 'h'), 0, false);
    EXPECT_EQ(head.reply.rfind("HTTP/1.1 431", 0), 0u) << head.reply.substr(0, 200);
    const size_t json = head.reply.find("\r\n\r\n") + 4;
    EXPECT_TRUE(nlohmann::json::accept(head.reply.substr(std::min(json, head.reply.size())))) << head.reply;
    const size_t length = head.reply.find("Content-Length: ");
    ASSERT_NE(length, std::string::npos);
    EXPECT_EQ(std::stoul(head.reply.substr(length + 16)), head.reply.size() - json) << "the declared length";
    EXPECT_EQ(h.get("/koruma/version.txt").status, 200);
    // A chunked form within the limit is read whole and answered.
    const std::string form = "cid=10002&name=Chunky";
    Upload ok = upload(h.port(), post + "Transfer-Encoding: chunked\r\n\r\n" + "5\r\n" + form.substr(0, 5) + "\r\n" +
                                     "10\r\n" + form.substr(5) + "\r\n0\r\n\r\n" + "GET /koruma/version.txt HTTP/1.1\r\nConnection: close\r\n\r\n",
                         0, false);
    EXPECT_EQ(ok.reply.rfind("HTTP/1.1 200", 0), 0u) << ok.reply;
    EXPECT_NE(ok.reply.find("1.0.0"), std::string::npos) << "the request after it on the same connection";
}

// A form is refused by the one body limit, not by a smaller one of the HTTP library.
TEST(PooledServerTest, AFormUpToTheBodyLimitIsRead) {
    ServerHarness h(Backend::Sqlite);
    ASSERT_TRUE(h.started());
    Login l = h.registerUser("Roomy");
    auto form = h.keyForm(70002, l);
    form.emplace("save_data", ServerHarness::progressRecord(5));
    form.emplace("padding", std::string(20 * 1024, 'p'));
    EXPECT_EQ(h.api(form).status, 200) << "a record with 20 KiB of other fields";

    form.erase("padding");
    form.emplace("padding", std::string(h.config.maxBodyBytes, 'p'));
    Answer over = h.api(form);
    EXPECT_EQ(over.status, 413);
    EXPECT_TRUE(over.body.is_object() && over.body["code"] == 413) << over.text;
}

}  // namespace
}  // namespace server::test
