#include "server/RateLimiter.h"

#include <algorithm>

namespace server {

std::deque<int64_t>& RateLimiter::recent(const std::string& key, int64_t now) {
    if (now - m_lastSweep >= m_window) sweep(now);
    auto& times = m_attempts[key];
    while (!times.empty() && times.front() <= now - m_window) times.pop_front();
    return times;
}

int64_t RateLimiter::retryAfter(const std::string& key, int64_t now) {
    if (m_limit <= 0) return m_window;
    std::lock_guard lock(m_mutex);
    const auto& times = recent(key, now);
    if (static_cast<int>(times.size()) < m_limit) return 0;
    return std::max<int64_t>(1, times.front() + m_window - now);
}

void RateLimiter::record(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    recent(key, now).push_back(now);
}
// Drops keys with no attempt inside the window, so memory follows recent traffic.
void RateLimiter::sweep(int64_t now) {
    m_lastSweep = now;
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        if (it->second.empty() || it->second.back() <= now - m_window) {
            it = m_attempts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
