/*
 * Sits between a client and the local server and spoils one answer per connection. The accept
 * thread gives each client its own thread, which connects to the server, holds the request until
 * its header is whole, asks nextPlan for a fault and passes the request on. The server's bytes
 * then go through an AnswerDamage, which rewrites the header, works out the fault's offset and
 * says when the connection is over. Plans are drawn under one mutex from the shared generator, so
 * their order follows the order in which request headers complete; the tallies are atomics.
 */
#include "tests/support/FaultyRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace sb::test {

// The switch has no default, so a compiler can warn when a new fault lacks a name; Count and
// out-of-range values give "?".
const char* faultName(Fault f) {
    switch (f) {
    case Fault::None: return "none";
    case Fault::Cut: return "cut";
    case Fault::Stall: return "stall";
    case Fault::Delay: return "delay";
    case Fault::Flip: return "flip";
    case Fault::TruncateKeep: return "truncate";
    case Fault::TruncateLie: return "truncate-and-lie";
    case Fault::Busy: return "busy";
    case Fault::Count: break;
    }
    return "?";
}

// The same seed gives the same letters everywhere, as the standard fixes the output of mt19937.
std::string distinctBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, ' ');
    for (char& c : s) c = static_cast<char>('a' + rng() % 26);
    return s;
}

namespace {

// send may take only part of the bytes, so it is repeated on the rest. MSG_NOSIGNAL turns a peer
// that has hung up into a false return instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// What the relay does to the one answer of a connection, byte by byte.
class AnswerDamage {
public:
    AnswerDamage(int client, Fault fault, uint64_t draw, uint8_t mask, std::chrono::milliseconds stallHold,
                 const std::atomic<bool>& stopping)
        : m_client(client), m_fault(fault), m_draw(draw), m_mask(mask), m_stallHold(stallHold), m_stopping(stopping) {}

    // Takes bytes from the server; false once the connection is to end.
    bool fromServer(std::string_view bytes) {
        // Nothing reaches the client until the header is whole, because its Content-Length decides
        // both the rewritten header and the fault's offset. A header still unfinished at 64 KiB
        // ends the connection.
        if (!m_headDone) {
            m_head.append(bytes);
            const size_t end = m_head.find("\r\n\r\n");
            if (end == std::string::npos) return m_head.size() < (64u << 10);
            const std::string body = m_head.substr(end + 4);
            // Keeping end + 2 characters leaves the last header line its own line break, which
            // rewriteHead relies on to find the end of every line.
            if (!emit(rewriteHead(m_head.substr(0, end + 2)))) return false;
            m_headDone = true;
            // Body bytes that arrived with the header go on at once; with none, an answer of
            // Content-Length 0 is already complete.
            return body.empty() ? !answerComplete() : fromBody(body);
        }
        return fromBody(std::string(bytes));
    }
    bool applied() const { return m_applied; }

private:
    // The header with "Connection: close" and the Content-Length the fault wants;
    // fixes where in the answer the fault falls, now that its length is known.
    std::string rewriteHead(const std::string& head) {
        std::string out;
        size_t at = 0;
        bool first = true;
        while (at < head.size()) {
            const size_t eol = head.find("\r\n", at);
            const std::string line = head.substr(at, eol - at);
            at = eol + 2;
            const std::string name = lower(line.substr(0, line.find(':')));
            if (!first && name == "content-length") {
                m_length = std::stoll(line.substr(line.find(':') + 1));
                continue;
            }
            if (!first && name == "connection") continue;
            out += line + "\r\n";
            first = false;
        }
        // A missing or zero length counts as an empty body, which also keeps the modulo from
        // dividing by zero.
        const uint64_t body = m_length > 0 ? static_cast<uint64_t>(m_length) : 0;
        // The offset is below the body's length, so a truncation loses at least one byte: draw
        // 2345 on a 1000-byte body gives 345.
        m_limit = body > 0 ? m_draw % body : 0;
        int64_t sentLength = m_length;
        if (m_fault == Fault::TruncateLie && body > 0) sentLength = static_cast<int64_t>(m_limit);
        if (sentLength >= 0) out += "Content-Length: " + std::to_string(sentLength) + "\r\n";
        out += "Connection: close\r\n\r\n";
        // A cut counts from the start of the header, so it needs the rewritten header's final
        // size. With 120 header bytes and 1000 of body, draw 2345 gives 2345 % 1120 = 105, inside
        // the header.
        if (m_fault == Fault::Cut) m_limit = m_draw % (out.size() + body);
        return out;
    }

    // Without a Content-Length this stays false, and the answer ends when the server closes.
    bool answerComplete() const { return m_length >= 0 && m_bodySent >= static_cast<uint64_t>(m_length); }

    bool fromBody(std::string bytes) {
        const bool limited = m_fault == Fault::Stall || m_fault == Fault::TruncateKeep || m_fault == Fault::TruncateLie;
        // The offset counts from the start of the body, so the flip falls in the one chunk that
        // spans it; subtracting m_bodySent gives the index within that chunk.
        if (m_fault == Fault::Flip && m_limit >= m_bodySent && m_limit < m_bodySent + bytes.size()) {
            bytes[m_limit - m_bodySent] = static_cast<char>(bytes[m_limit - m_bodySent] ^ m_mask);
            m_applied = true;
        }
        // With a limit of 345 and 300 bytes already sent, a 100-byte chunk is trimmed to 45. A
        // chunk that ends exactly at the limit passes whole, and the next one is trimmed to
        // nothing.
        if (limited && m_length > 0 && m_bodySent + bytes.size() > m_limit) {
            const std::string_view kept = std::string_view(bytes).substr(0, m_limit - m_bodySent);
            if (!emit(kept)) return false;
            m_applied = true;
            if (m_fault == Fault::Stall) hold();
            return false;
        }
        if (!emit(bytes)) return false;
        m_bodySent += bytes.size();
        return !answerComplete();
    }

    // Stalled: nothing moves until the client hangs up, the hold ends or the relay stops.
    void hold() {
        const auto until = std::chrono::steady_clock::now() + m_stallHold;
        char sink[4096];
        while (!m_stopping && std::chrono::steady_clock::now() < until) {
            pollfd p{m_client, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(m_client, sink, sizeof sink, 0) <= 0) return;
        }
    }

    // Sends toward the client, applying the stream-wide faults.
    bool emit(std::string_view bytes) {
        // m_streamSent never passes m_limit here, so the subtraction below cannot wrap.
        if (m_fault == Fault::Cut && m_streamSent + bytes.size() > m_limit) {
            (void)sendAll(m_client, bytes.substr(0, m_limit - m_streamSent));
            m_applied = true;
            return false;
        }
        m_streamSent += bytes.size();
        if (m_fault != Fault::Delay) return sendAll(m_client, bytes);
        m_applied = m_applied || !bytes.empty();
        // A pause precedes each piece: 1300 bytes go out as 512, 512 and 276 over at least 6 ms.
        for (size_t at = 0; at < bytes.size(); at += 512) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!sendAll(m_client, bytes.substr(at, 512))) return false;
        }
        return true;
    }

    int m_client;
    Fault m_fault;
    uint64_t m_draw;
    uint8_t m_mask;
    std::chrono::milliseconds m_stallHold;
    // Held by reference to see the relay's flag change, so the relay must outlive this object.
    const std::atomic<bool>& m_stopping;
    std::string m_head;
    bool m_headDone = false;
    int64_t m_length = -1;  // the server's Content-Length; -1 when it sent none
    uint64_t m_limit = 0;   // the fault's offset: in the body, or in the whole stream for a cut
    // Body bytes passed on so far, measured on the same scale as m_limit for every fault but a
    // cut.
    uint64_t m_bodySent = 0;
    uint64_t m_streamSent = 0;
    bool m_applied = false;
};

}  // namespace

FaultyRelay::FaultyRelay(int upstreamPort, uint32_t seed) : m_upstreamPort(upstreamPort), m_rng(seed) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads back which one.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 64) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // A constructor that throws gets no destructor call, so the socket is closed here.
        if (m_listen >= 0) ::close(m_listen);
        throw std::runtime_error("FaultyRelay: could not listen on 127.0.0.1");
    }
    m_port = ntohs(addr.sin_port);
    // Started last, once the socket listens and the port is known.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FaultyRelay::~FaultyRelay() {
    m_stopping = true;
    // Once the acceptor has ended, nothing adds to m_threads any more.
    m_acceptor.join();
    ::close(m_listen);
    std::lock_guard lock(m_mutex);
    for (auto& t : m_threads) t.join();
}

void FaultyRelay::setFaults(std::vector<Fault> faults) {
    std::lock_guard lock(m_mutex);
    // The list is never left empty, as nextPlan takes a modulo by its size. A fault listed twice
    // is drawn twice as often.
    m_faults = faults.empty() ? std::vector<Fault>{Fault::None} : std::move(faults);
}

void FaultyRelay::setTarget(std::string pathSuffix) {
    std::lock_guard lock(m_mutex);
    m_target = std::move(pathSuffix);
}

void FaultyRelay::setStallHold(std::chrono::milliseconds hold) {
    std::lock_guard lock(m_mutex);
    m_stallHold = hold;
}

std::string FaultyRelay::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

std::string FaultyRelay::summary() const {
    std::string out;
    // Relies on the faults being numbered from 0 without gaps, with Count last.
    for (int f = 0; f < static_cast<int>(Fault::Count); ++f) {
        if (!out.empty()) out += ", ";
        out += std::string(faultName(static_cast<Fault>(f))) + " " + std::to_string(injected(static_cast<Fault>(f)));
    }
    return out;
}

FaultyRelay::Plan FaultyRelay::nextPlan(const std::string& path, const std::string& range) {
    std::lock_guard lock(m_mutex);
    Plan plan;
    plan.stallHold = m_stallHold;
    // An untargeted request takes no draw and no scripted entry, so it does not shift the faults
    // of later ones.
    if (!path.ends_with(m_target)) return plan;
    m_targetedRanges.push_back(range);
    if (!m_script.empty()) {
        plan.fault = m_script.front().fault;
        plan.draw = m_script.front().at;
        // A scripted fault leaves the generator untouched and keeps the default mask of 1, so a
        // scripted flip changes the lowest bit.
        m_script.pop_front();
        return plan;
    }
    plan.fault = m_faults[m_rng() % m_faults.size()];
    plan.draw = m_rng();
    // One bit of eight: a remainder of 3 gives mask 8, which turns 'a' (0x61) into 'i' (0x69).
    plan.mask = static_cast<uint8_t>(1u << (m_rng() % 8));
    return plan;
}

void FaultyRelay::script(std::vector<Scripted> faults) {
    std::lock_guard lock(m_mutex);
    // Replaces whatever is left of an earlier script.
    m_script.assign(faults.begin(), faults.end());
}

std::vector<std::string> FaultyRelay::targetedRanges() const {
    std::lock_guard lock(m_mutex);
    return m_targetedRanges;
}

void FaultyRelay::acceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        // The timeout brings the loop back to m_stopping, which a blocking accept would not do.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0) continue;
        ++m_connections;
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([this, client] { serve(client); });
    }
}

void FaultyRelay::serve(int client) {
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(m_upstreamPort));
    // With no server to reach, the client is dropped before any plan is drawn; the connection is
    // counted but no fault is.
    if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (upstream >= 0) ::close(upstream);
        ::close(client);
        return;
    }
    ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The request's header is held back until it is whole: its path and Range decide
    // the plan, and a busy answer is given without asking the server.
    std::string request;
    Plan plan;
    std::optional<AnswerDamage> damage;
    char buffer[16384];
    for (bool open = true; open && !m_stopping;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0) continue;
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            std::string_view bytes(buffer, static_cast<size_t>(n));
            // An empty damage means the request's header is still incomplete; once it is set,
            // client bytes pass straight through.
            if (!damage) {
                request.append(bytes);
                const size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos) {
                    open = request.size() < (64u << 10);
                    continue;
                }
                // "GET /a?x=1 HTTP/1.1" gives start 4, stop 6 and path "/a". Without a space, npos
                // + 1 wraps to 0 and the path stays empty.
                const size_t start = request.find(' ') + 1, stop = request.find_first_of(" ?", start);
                const std::string path = start > 0 && stop != std::string::npos ? request.substr(start, stop - start) : "";
                std::string range;
                const std::string head = lower(request.substr(0, end + 2));
                // The leading line break keeps "If-Range:" from matching. Lowering keeps the
                // length, so offsets found in head also fit request, where the value has its
                // original case.
                if (const size_t at = head.find("\r\nrange:"); at != std::string::npos) {
                    ++m_ranges;
                    const size_t from = at + 8, eol = head.find("\r\n", from);
                    range = request.substr(from, eol - from);
                    range.erase(0, range.find_first_not_of(' '));
                }
                plan = nextPlan(path, range);
                if (plan.fault == Fault::Busy) {
                    const std::string body = R"({"code":503,"message":"busy"})";
                    (void)sendAll(client, "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                          "Retry-After: 5\r\nConnection: close\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body);
                    // Counted here because this branch returns before the tally at the end.
                    ++m_injected[static_cast<size_t>(Fault::Busy)];
                    ::close(upstream);
                    ::close(client);
                    return;
                }
                damage.emplace(client, plan.fault, plan.draw, plan.mask, plan.stallHold, m_stopping);
                // The server has seen nothing yet, so everything held back goes out now, including
                // any body bytes behind the header.
                bytes = request;
            }
            open = sendAll(upstream, bytes);
        }
        if (open && fds[1].revents) {
            const ssize_t n = ::recv(upstream, buffer, sizeof buffer, 0);
            open = n > 0 && damage && damage->fromServer(std::string_view(buffer, static_cast<size_t>(n)));
        }
    }
    // One tally per connection: a planned fault that never took effect, such as a flip in an empty
    // body, counts as none.
    ++m_injected[static_cast<size_t>(damage && damage->applied() ? plan.fault : Fault::None)];
    ::close(upstream);
    ::close(client);
}

}  // namespace sb::test
