#include "server/RateLimiter.h"

#include <algorithm>

namespace server {

// Keys whose last attempt left the window go, oldest first: each key is dropped once,
// so the cost follows the traffic.
void RateLimiter::expire(int64_t now) {
    while (!m_byLastAttempt.empty()) {
        auto it = m_attempts.find(m_byLastAttempt.front());
        if (it->second.times.back() > now - m_window) break;
        m_attempts.erase(it);
        m_byLastAttempt.pop_front();
    }
}

int64_t RateLimiter::retryAfter(const std::string& key, int64_t now) {
    if (m_limit <= 0) return m_window;
    std::lock_guard lock(m_mutex);
    expire(now);
    auto it = m_attempts.find(key);
    if (it == m_attempts.end()) return 0;
    const auto& times = it->second.times;
    const auto live = std::upper_bound(times.begin(), times.end(), now - m_window);
    if (times.end() - live < m_limit) return 0;
    return std::max<int64_t>(1, *live + m_window - now);
}

void RateLimiter::record(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    expire(now);
    auto [it, added] = m_attempts.try_emplace(key);
    Entry& entry = it->second;
    if (added) {
        entry.age = m_byLastAttempt.insert(m_byLastAttempt.end(), key);
    } else {
        m_byLastAttempt.splice(m_byLastAttempt.end(), m_byLastAttempt, entry.age);
    }
    auto& times = entry.times;
    times.erase(times.begin(), std::upper_bound(times.begin(), times.end(), now - m_window));
    // Only the newest `limit` attempts decide when the next one is allowed.
    if (!times.empty() && static_cast<int>(times.size()) >= std::max(1, m_limit)) times.erase(times.begin());
    times.insert(std::upper_bound(times.begin(), times.end(), now), now);  // threads may race by a second
    if (m_attempts.size() > m_capacity) {
        m_attempts.erase(m_byLastAttempt.front());
        m_byLastAttempt.pop_front();
    }
}

size_t RateLimiter::entries() {
    std::lock_guard lock(m_mutex);
    return m_attempts.size();
}

}  // namespace server
