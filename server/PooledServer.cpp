#include "server/PooledServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace server {

namespace {

thread_local bool t_closeAfterReply = false;

constexpr size_t kKeepAliveRequests = 10000;
constexpr std::chrono::milliseconds kDrainTime{1000};  // reading what follows a refused body
constexpr std::chrono::microseconds kLinger{1000};      // waiting on a worker for the next request

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text));
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof(text));
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// Case-insensitive search for a header's value in a request head; empty when absent.
std::string headerIn(const std::string& head, const char* name) {
    const size_t length = std::strlen(name);
    size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const size_t start = line + 2;
        const size_t end = head.find("\r\n", start);
        if (end == std::string::npos || end == start) break;
        if (end - start > length && head[start + length] == ':' && strncasecmp(head.data() + start, name, length) == 0) {
            size_t v = start + length + 1;
            while (v < end && (head[v] == ' ' || head[v] == '\t')) ++v;
            return head.substr(v, end - v);
        }
        line = end;
    }
    return {};
}

}  // namespace

void closeAfterReply() { t_closeAfterReply = true; }

struct PooledServer::Connection {
    enum class State { Idle, Reading, Draining };
    int fd = -1;
    State state = State::Idle;
    std::string buffer;  // bytes received and not yet parsed
    std::chrono::steady_clock::time_point deadline;
    size_t requests = 0;
};

// The library's view of one request's connection: the bytes the reader gathered
// first, then the socket, never past the request's deadline nor its size limit.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(PooledServer::Connection& c, std::chrono::milliseconds writeTimeout, size_t limit)
        : m_c(c), m_writeMs(static_cast<int>(writeTimeout.count())), m_limit(limit) {}

    // A read that failed (cut, late, over the limit) leaves the connection unusable for
    // another request, though the reply may still go out; a failed write ends it.
    bool readFailed() const { return m_readFailed; }
    bool writeFailed() const { return m_writeFailed; }
    // What came after this request (a pipelined next one).
    std::string leftover() { return m_c.buffer.substr(m_offset); }

    bool is_readable() const override {
        return m_offset < m_c.buffer.size() || waitFor(m_c.fd, POLLIN, remainingMs(m_c.deadline));
    }
    bool is_writable() const override { return waitFor(m_c.fd, POLLOUT, m_writeMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_readFailed) return -1;
        if (m_offset < m_c.buffer.size()) {
            const size_t n = std::min(size, m_c.buffer.size() - m_offset);
            std::memcpy(ptr, m_c.buffer.data() + m_offset, n);
            m_offset += n;
            return static_cast<ssize_t>(n);
        }
        if (m_read >= m_limit) return failRead();
        // Refill the buffer: the library reads headers a byte at a time.
        m_c.buffer.clear();
        m_offset = 0;
        char chunk[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(m_c.fd, chunk, std::min(sizeof(chunk), m_limit - m_read), 0);
            if (n > 0) {
                m_read += static_cast<size_t>(n);
                m_c.buffer.assign(chunk, static_cast<size_t>(n));
                return read(ptr, size);
            }
            if (n == 0) return failRead();
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return failRead();
            if (!waitFor(m_c.fd, POLLIN, remainingMs(m_c.deadline))) return failRead();
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (m_writeFailed) return -1;
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(m_c.fd, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFor(m_c.fd, POLLOUT, m_writeMs)) return failWrite();
            } else {
                return failWrite();
            }
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (getpeername(m_c.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (getsockname(m_c.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
    }
    socket_t socket() const override { return m_c.fd; }

private:
    ssize_t failRead() {
        m_readFailed = true;
        return -1;
    }
    ssize_t failWrite() {
        m_writeFailed = true;
        return -1;
    }

    PooledServer::Connection& m_c;
    int m_writeMs;
    size_t m_limit;        // bytes this request may take from the socket
    size_t m_offset = 0;   // read position in m_c.buffer
    size_t m_read = 0;     // bytes taken from the socket for this request
    bool m_readFailed = false;
    bool m_writeFailed = false;
};

PooledServer::PooledServer(Limits limits) : m_limits(limits) {}

PooledServer::~PooledServer() {
    stopServing();
    if (m_listen >= 0) ::close(m_listen);
}

sb::Result<int> PooledServer::bind(const std::string& host, int port) {
    const std::string where = host + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        return sb::Error{"cannot listen on " + where + ": unknown host (pass --listen HOST:PORT)"};
    }
    std::string why = "no address";
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Address reuse lets a restart bind while old connections linger in TIME_WAIT;
        // port reuse is left off, so a second server cannot share the port.
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            m_listen = fd;
            break;
        }
        why = errno == EADDRINUSE ? "port in use" : std::strerror(errno);
        ::close(fd);
    }
    freeaddrinfo(found);
    if (m_listen < 0) return sb::Error{"cannot listen on " + where + " (" + why + ")"};
    // The library streams a reply only while it believes it listens.
    svr_sock_ = m_listen;
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string ip;
    int bound = 0;
    addressOf(addr, ip, bound);
    return bound;
}

void PooledServer::serve() {
    if (m_serving || m_listen < 0) return;
    m_serving = true;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_listen;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
    ev.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
    m_reader = std::thread([this] { readLoop(); });
    for (int i = 0; i < std::max(1, m_limits.threads); ++i) m_workers.emplace_back([this] { workLoop(); });
}

void PooledServer::stopServing() {
    if (!m_serving) return;
    m_serving = false;
    m_stopping = true;
    svr_sock_ = INVALID_SOCKET;  // a download being streamed ends here (it can resume by range)
    const uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(m_wake, &one, sizeof(one));
    m_reader.join();
    m_ready.notify_all();
    for (auto& w : m_workers) w.join();
    m_workers.clear();
    for (auto& c : m_returned) close(std::move(c));
    m_returned.clear();
    ::close(m_epoll);
    ::close(m_wake);
    ::close(m_listen);
    m_listen = -1;
}

void PooledServer::readLoop() {
    epoll_event events[64];
    auto lastScan = Clock::now();
    while (!m_stopping) {
        const int n = epoll_wait(m_epoll, events, 64, 50);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_listen) {
                accept();
            } else if (fd == m_wake) {
                uint64_t count;
                [[maybe_unused]] auto ignored = ::read(m_wake, &count, sizeof(count));
            } else if (fd >= 0 && static_cast<size_t>(fd) < m_waiting.size() && m_waiting[fd]) {
                receive(m_waiting[fd]);
            }
        }
        std::vector<std::unique_ptr<Connection>> back;
        {
            std::lock_guard lock(m_mutex);
            back.swap(m_returned);
        }
        for (auto& c : back) {
            if (c->state != Connection::State::Draining && complete(*c)) {
                dispatch(std::move(c));
            } else {
                watch(std::move(c));
            }
        }
        // Deadlines are checked a few times a second: a fraction of any time-out.
        const auto now = Clock::now();
        if (now - lastScan >= std::chrono::milliseconds(20)) {
            lastScan = now;
            for (auto& c : m_waiting) {
                if (c && c->deadline <= now) close(std::move(c));
            }
        }
    }
    for (auto& c : m_waiting) {
        if (c) close(std::move(c));
    }
}

void PooledServer::accept() {
    for (;;) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the listener stays readable, so pause instead of spinning.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        if (m_open.load() >= m_limits.maxConnections) {
            ::close(fd);
            continue;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));  // small replies must not wait for the peer's ACK
        ++m_open;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // A new connection has the request time to send its request, not the keep-alive time.
        c->state = Connection::State::Reading;
        c->deadline = Clock::now() + m_limits.requestTimeout;
        watch(std::move(c));
    }
}

void PooledServer::watch(std::unique_ptr<Connection> c) {
    if (m_stopping) return close(std::move(c));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = c->fd;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, c->fd, &ev) != 0) return close(std::move(c));
    const size_t fd = static_cast<size_t>(c->fd);
    if (m_waiting.size() <= fd) m_waiting.resize(fd + 1);
    m_waiting[fd] = std::move(c);
}

void PooledServer::receive(std::unique_ptr<Connection>& slot) {
    Connection& c = *slot;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return close(std::move(slot));
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (c.state == Connection::State::Draining) continue;
        if (c.state == Connection::State::Idle) {
            c.state = Connection::State::Reading;
            c.deadline = Clock::now() + m_limits.requestTimeout;
        }
        c.buffer.append(chunk, static_cast<size_t>(n));
        if (complete(c)) break;
        if (c.buffer.size() > m_limits.maxHeadBytes && c.buffer.find("\r\n\r\n") == std::string::npos) {
            static const std::string body = R"({"code":431,"message":"request line and headers too long"})";
            static const std::string reply =
                "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: application/json\r\n"
                "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            ::send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            return close(std::move(slot));
        }
    }
    if (c.state == Connection::State::Reading && complete(c)) {
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        dispatch(std::move(slot));
    }
}

namespace {

// Whether a chunked body starting at `from` has fully arrived, or has grown past
// `limit` (then the worker refuses it): the framing is only walked, never decoded.
bool chunkedBodyDone(const std::string& buffer, size_t from, size_t limit) {
    size_t at = from, body = 0;
    for (;;) {
        const size_t eol = buffer.find("\r\n", at);
        if (eol == std::string::npos) return buffer.size() - from > limit;
        char* rest = nullptr;
        const unsigned long long size = std::strtoull(buffer.c_str() + at, &rest, 16);
        if (rest == buffer.c_str() + at) return true;  // malformed: the worker answers 400
        if (size == 0) {  // the last chunk: done at the blank line after any trailers
            const size_t trailers = eol + 2;
            if (buffer.compare(trailers, 2, "\r\n") == 0) return true;
            return buffer.find("\r\n\r\n", trailers) != std::string::npos || buffer.size() - from > limit;
        }
        body += size;
        if (body > limit) return true;
        at = eol + 2 + size + 2;
        if (at > buffer.size()) return false;
    }
}

}  // namespace

// Whether the buffer holds a whole request for a worker: the head and its body (by
// declared length or chunked), or enough to refuse it (a body past the limit). One
// awaited after "100-continue" is read by the worker, under the same deadline.
bool PooledServer::complete(const Connection& c) const {
    size_t start = 0;
    while (start + 1 < c.buffer.size() && c.buffer[start] == '\r' && c.buffer[start + 1] == '\n') start += 2;
    const size_t end = c.buffer.find("\r\n\r\n", start);
    if (end == std::string::npos) return false;
    const std::string head = c.buffer.substr(start, end + 4 - start);
    if (!headerIn(head, "Expect").empty()) return true;
    if (!headerIn(head, "Transfer-Encoding").empty()) return chunkedBodyDone(c.buffer, end + 4, m_limits.maxBodyBytes);
    const std::string length = headerIn(head, "Content-Length");
    if (length.empty()) return true;
    char* rest = nullptr;
    const unsigned long long declared = std::strtoull(length.c_str(), &rest, 10);
    if (rest == length.c_str() || declared > m_limits.maxBodyBytes) return true;
    return c.buffer.size() >= end + 4 + declared;
}

void PooledServer::dispatch(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(c));
    }
    m_ready.notify_one();
}

void PooledServer::close(std::unique_ptr<Connection> c) {
    if (!c) return;
    ::close(c->fd);  // closing also takes it out of the epoll set
    --m_open;
}

void PooledServer::workLoop() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            if (m_jobs.empty()) return;  // stopping, and every arrived request answered
            c = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        answer(std::move(c));
    }
}

void PooledServer::answer(std::unique_ptr<Connection> c) {
    for (;;) {
        t_closeAfterReply = false;
        const bool lastOne = m_stopping || ++c->requests >= kKeepAliveRequests;
        bool clientCloses = false;
        // Head, body within the limit, and what httplib reads to skip a refused body.
        RequestStream stream(*c, m_limits.writeTimeout, m_limits.maxHeadBytes + m_limits.maxBodyBytes);
        const bool answered = process_request(stream, lastOne, clientCloses, nullptr);
        if (answered && !stream.readFailed() && !stream.writeFailed() && !lastOne && !clientCloses &&
            !t_closeAfterReply) {
            c->buffer = stream.leftover();
            c->state = c->buffer.empty() ? Connection::State::Idle : Connection::State::Reading;
            c->deadline = Clock::now() + (c->buffer.empty() ? m_limits.keepAliveTimeout : m_limits.requestTimeout);
            if (nextRequestSoon(*c)) continue;
            return giveBack(std::move(c));
        }
        if (!stream.writeFailed() && (stream.readFailed() || t_closeAfterReply)) {
            // The rest of a refused body may still be on its way: closing now would reset
            // the connection and could discard the reply before the client reads it.
            ::shutdown(c->fd, SHUT_WR);
            c->buffer.clear();
            c->state = Connection::State::Draining;
            c->deadline = Clock::now() + kDrainTime;
            return giveBack(std::move(c));
        }
        ::close(c->fd);
        --m_open;
        return;
    }
}

// A client in a hurry sends its next request as soon as it has the reply: waiting a
// moment for it here saves the trip through the reader. Only while no other request
// waits for a worker, and never longer than kLinger, so no client holds a worker.
bool PooledServer::nextRequestSoon(Connection& c) {
    const auto until = Clock::now() + kLinger;
    char chunk[16 * 1024];
    for (;;) {
        if (complete(c)) return true;
        {
            std::lock_guard lock(m_mutex);
            if (!m_jobs.empty() || m_stopping) return false;
        }
        if (c.buffer.size() > m_limits.maxHeadBytes + m_limits.maxBodyBytes) return false;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{c.fd, POLLIN, 0};
        timespec wait{0, static_cast<long>(left.count()) * 1000};
        if (ppoll(&p, 1, &wait, nullptr) <= 0) return false;
        const ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
        if (n <= 0) return false;  // an end or an error: the reader sees it too and closes
        if (c.state == Connection::State::Idle) {
            c.state = Connection::State::Reading;
            c.deadline = Clock::now() + m_limits.requestTimeout;
        }
        c.buffer.append(chunk, static_cast<size_t>(n));
    }
}

void PooledServer::giveBack(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            ::close(c->fd);
            --m_open;
            return;
        }
        m_returned.push_back(std::move(c));
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(m_wake, &one, sizeof(one));
}

}  // namespace server
