#pragma once
// The plain-HTTP front of the game server: cpp-httplib's routes and request parsing,
// with its own connection handling so that slow or idle clients cannot starve the
// others. One reader thread waits on every open connection (epoll) and hands a request
// to the worker threads only once it has fully arrived (line, headers and a body of
// declared length); a connection then goes back to the reader between requests.
// Owned by GameServer; bind() and serve() from the thread that owns it, stopServing()
// from the same thread.
//
// Limits, all per connection: a request must arrive within `requestTimeout` of its
// first byte, an idle keep-alive connection lasts `keepAliveTimeout`, a reply that
// makes no progress for `writeTimeout` is dropped, and at most `maxConnections` are
// open at once (more are closed as soon as they are accepted). Requests are served in
// the order they completed.

#include "engine/core/Result.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

// Asks the pool to close the connection of the request this thread answers once its
// reply is out (a body refused half read leaves the rest of it on the wire).
void closeAfterReply();

class PooledServer : public httplib::Server {
public:
    struct Limits {
        int threads = 32;
        int maxConnections = 512;
        std::chrono::milliseconds requestTimeout{10000};
        std::chrono::milliseconds keepAliveTimeout{5000};
        std::chrono::milliseconds writeTimeout{10000};
        size_t maxHeadBytes = 16 * 1024;  // request line and headers
        size_t maxBodyBytes = 256 * 1024;
    };

    explicit PooledServer(Limits limits);
    ~PooledServer() override;

    // Listens on host:port (0: any free port) alone: a port in use is an error. The port.
    sb::Result<int> bind(const std::string& host, int port);
    // Starts the reader and the workers; returns at once.
    void serve();
    // Stops accepting and closes the connections waiting for a request; requests that
    // fully arrived are answered, then the threads are joined. Idempotent.
    void stopServing();
    // Connections open now (for tests of the bound).
    int openConnections() const { return m_open.load(); }

    struct Connection;

private:
    using Clock = std::chrono::steady_clock;

    void readLoop();
    void workLoop();
    void accept();
    void receive(std::unique_ptr<Connection>& c);
    bool complete(const Connection& c) const;
    void watch(std::unique_ptr<Connection> c);
    void dispatch(std::unique_ptr<Connection> c);
    void close(std::unique_ptr<Connection> c);
    void answer(std::unique_ptr<Connection> c);
    bool nextRequestSoon(Connection& c);
    void giveBack(std::unique_ptr<Connection> c);

    Limits m_limits;
    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;  // eventfd: connections given back, or stop
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_open{0};
    bool m_serving = false;

    // Reader thread only: connections waiting for (the rest of) a request, by socket.
    std::vector<std::unique_ptr<Connection>> m_waiting;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<Connection>> m_jobs;      // complete requests, oldest first
    std::vector<std::unique_ptr<Connection>> m_returned;  // answered, back to the reader

    std::thread m_reader;
    std::vector<std::thread> m_workers;
};

}  // namespace server
