#pragma once
// Counts attempts per key (an account's e-mail, a client address) in a sliding
// window and refuses the ones beyond the limit, telling when to try again.
// One per guarded action, owned by the server; thread-safe. In memory: each server
// process counts on its own (servers sharing PostgreSQL count in the database
// instead: AttemptLimits.h).
//
// Memory is bounded whatever the traffic: only counted attempts make an entry (a
// refused one is not counted), entries leave when their last attempt leaves the
// window, and at most `capacity` keys are kept: beyond it the key whose last attempt
// is oldest is forgotten first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class RateLimiter {
public:
    static constexpr size_t kDefaultCapacity = 100000;

    RateLimiter(int limit, int64_t windowSeconds, size_t capacity = kDefaultCapacity)
        : m_limit(limit), m_window(windowSeconds), m_capacity(capacity < 1 ? 1 : capacity) {}

    // 0 when one more attempt under key is allowed at time now, else the seconds
    // until it will be. Counts nothing: a refused attempt does not prolong the wait.
    int64_t retryAfter(const std::string& key, int64_t now);
    // Counts one attempt under key.
    void record(const std::string& key, int64_t now);
    // Keys held now.
    size_t entries();

private:
    struct Entry {
        std::vector<int64_t> times;           // within the window, oldest first; at most the limit
        std::list<std::string>::iterator age;  // place in m_byLastAttempt
    };
    void expire(int64_t now);

    int m_limit;
    int64_t m_window;
    size_t m_capacity;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_attempts;
    std::list<std::string> m_byLastAttempt;  // keys, the one with the oldest last attempt first
};

}  // namespace server
