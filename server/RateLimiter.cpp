#include "server/RateLimiter.h"

#include <algorithm>

namespace server {

int64_t RateLimiter::attempt(const std::string& key, int64_t now) {
    if (m_limit <= 0) return m_window;
    std::lock_guard lock(m_mutex);
    if (now - m_lastSweep >= m_window) sweep(now);
    auto& times = m_attempts[key];
    while (!times.empty() && times.front() <= now - m_window) times.pop_front();
    if (static_cast<int>(times.size()) >= m_limit) {
        return std::max<int64_t>(1, times.front() + m_window - now);
    }
    times.push_back(now);
    return 0;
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
