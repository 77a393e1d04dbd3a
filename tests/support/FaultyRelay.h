#pragma once
// A faulty link for tests: a TCP relay on 127.0.0.1 between an HTTP client and a real
// server that, per connection, damages the first answer in one seeded way (cuts the
// stream, stalls, delays, flips a body byte, or truncates the body with its
// Content-Length kept or rewritten to match). It speaks just enough HTTP to find the
// end of the answer's header and its Content-Length, and makes every answer the
// last of its connection ("Connection: close"), so one connection is one fault.
//
// Owned by a test. Connections are served from background threads; the destructor
// stops accepting, ends every connection and joins the threads. Plans come from one
// seeded generator in connection order, so a seed repeats a run as far as the
// client repeats its connections.
//
//     sb::test::FaultyRelay relay(server.port(), seed);
//     relay.setFaults({Fault::Cut, Fault::Flip});
//     client.get(relay.url("/content/catalogue.json"));

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace sb::test {

enum class Fault : int {
    None,          // passed on untouched
    Cut,           // the connection drops at a random point of the answer (header included)
    Stall,         // after a random part of the body nothing moves until the client gives up
    Delay,         // the whole answer, in small pieces far apart
    Flip,          // one body byte changed
    TruncateKeep,  // the body ends early under its true Content-Length, then the connection drops
    TruncateLie,   // the body ends early and Content-Length says that is all of it
    Busy,          // the relay answers 503 itself, as a busy server or a gateway would
    Count
};
const char* faultName(Fault f);

// Letters that do not repeat in any pattern, as content to send through the relay:
// a flipped, lost or misplaced byte in them always changes the hash.
std::string distinctBytes(size_t n, uint32_t seed);

class FaultyRelay {
public:
    // Listens at once; throws std::runtime_error when no port can be bound.
    FaultyRelay(int upstreamPort, uint32_t seed);
    ~FaultyRelay();
    FaultyRelay(const FaultyRelay&) = delete;
    FaultyRelay& operator=(const FaultyRelay&) = delete;

    // The faults to draw from, each equally likely (None included only if listed);
    // applies to connections accepted from now on.
    void setFaults(std::vector<Fault> faults);
    // Only answers to requests whose path ends with this are damaged ("" = all); the
    // rest pass untouched.
    void setTarget(std::string pathSuffix);
    // The next targeted requests get these faults, in order, before the drawing
    // resumes; `at` is where in the answer (modulo its length).
    struct Scripted {
        Fault fault;
        uint64_t at = 0;
    };
    void script(std::vector<Scripted> faults);
    // The Range header of every targeted request, in the order they came ("" for none).
    std::vector<std::string> targetedRanges() const;
    // How long a stalled connection is held at most before it is dropped.
    void setStallHold(std::chrono::milliseconds hold);

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string url(const std::string& path = "/") const;

    // Faults actually applied (a cut planned past the end of a short answer is none).
    size_t injected(Fault f) const { return m_injected[static_cast<size_t>(f)].load(); }
    size_t connections() const { return m_connections.load(); }
    size_t rangeRequests() const { return m_ranges.load(); }  // requests that carried a Range header
    // "cut 3, stall 1, ..." of every kind.
    std::string summary() const;

private:
    struct Plan {
        Fault fault = Fault::None;
        uint64_t draw = 0;  // where in the answer, taken modulo its length once known
        uint8_t mask = 1;   // the flip's XOR, never 0
        std::chrono::milliseconds stallHold{0};
    };
    void acceptLoop();
    void serve(int client);
    Plan nextPlan(const std::string& path, const std::string& range);

    int m_listen = -1;
    int m_port = 0;
    int m_upstreamPort = 0;
    std::atomic<bool> m_stopping{false};
    std::chrono::milliseconds m_stallHold{2000};
    mutable std::mutex m_mutex;  // guards the generator, the fault lists, the ranges and the threads
    std::mt19937_64 m_rng;
    std::vector<Fault> m_faults{Fault::None};
    std::string m_target;
    std::deque<Scripted> m_script;
    std::vector<std::string> m_targetedRanges;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
    std::array<std::atomic<size_t>, static_cast<size_t>(Fault::Count)> m_injected{};
    std::atomic<size_t> m_connections{0};
    std::atomic<size_t> m_ranges{0};
};

}  // namespace sb::test
