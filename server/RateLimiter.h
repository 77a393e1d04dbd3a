#pragma once
// Counts attempts per key (an account's e-mail, a client address) in a sliding
// window and refuses the ones beyond the limit, telling when to try again.
// One per guarded action, owned by the server; thread-safe. In memory: each server
// process counts on its own.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    RateLimiter(int limit, int64_t windowSeconds) : m_limit(limit), m_window(windowSeconds) {}

    // 0 when one more attempt under key is allowed at time now, else the seconds
    // until it will be. Counts nothing: a refused attempt does not prolong the wait.
    int64_t retryAfter(const std::string& key, int64_t now);
    // Counts one attempt under key.
    void record(const std::string& key, int64_t now);

private:
    void sweep(int64_t now);
    std::deque<int64_t>& recent(const std::string& key, int64_t now);

    int m_limit;
    int64_t m_window;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<int64_t>> m_attempts;  // times within the window, oldest first
    int64_t m_lastSweep = 0;
};

}  // namespace server
