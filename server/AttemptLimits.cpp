/*
 * Decides whether one more attempt may go ahead, behind one interface whose counting scheme
 * makeAttemptLimits picks from the store's dialect. The in-memory scheme asks both of its limiters
 * first and records only when neither demands a wait. The database scheme hands both keys to the
 * store in a single call and lets it decide.
 */
#include "server/AttemptLimits.h"

#include "server/RateLimiter.h"

#include <atomic>
#include <mutex>

namespace server {
namespace {

class MemoryAttemptLimits final : public AttemptLimits {
public:
    explicit MemoryAttemptLimits(const Settings& s)
        : m_byAccount(s.perAccount, s.windowSeconds), m_byAddress(s.perAddress, s.windowSeconds) {}

    sb::Result<int64_t> admit(const std::string& account, const std::string& address, int64_t now) override {
        // Checked and counted under one lock: two racing attempts cannot both take the last one.
        std::lock_guard lock(m_mutex);
        // The longer of the two waits is returned, as both limits must have room. An empty account
        // asks for no wait, leaving the address limit alone to decide.
        const int64_t wait = std::max(m_byAddress.retryAfter(address, now),
                                      account.empty() ? 0 : m_byAccount.retryAfter(account, now));
        if (wait > 0) return wait;
        m_byAddress.record(address, now);
        if (!account.empty()) m_byAccount.record(account, now);
        return int64_t{0};
    }

private:
    std::mutex m_mutex;
    RateLimiter m_byAccount;
    RateLimiter m_byAddress;
};

class SharedAttemptLimits final : public AttemptLimits {
public:
    SharedAttemptLimits(Store& store, const Settings& s) : m_store(store), m_settings(s) {}

    sb::Result<int64_t> admit(const std::string& account, const std::string& address, int64_t now) override {
        // Keys that never come back would stay: each server sweeps once per window.
        int64_t due = m_nextSweep.load();
        // The exchange lets one thread win each sweep; the losers go straight on. With a 60-second
        // window, a sweep at 1000 sets the next to 1060. The start value 0 makes the first attempt
        // sweep.
        if (now >= due && m_nextSweep.compare_exchange_strong(due, now + m_settings.windowSeconds)) {
            if (auto swept = m_store.forgetAttempts(now, m_settings.windowSeconds); !swept) return swept.error();
        }
        std::vector<Store::AttemptKey> keys = {{kAddress, address, m_settings.perAddress}};
        if (!account.empty()) keys.push_back({kAccount, account, m_settings.perAccount});
        return m_store.admitAttempt(keys, now, m_settings.windowSeconds);
    }

private:
    static constexpr int kAccount = 0, kAddress = 1;  // scopes in the attempts table
    Store& m_store;
    Settings m_settings;
    std::atomic<int64_t> m_nextSweep{0};
};

}  // namespace

std::unique_ptr<AttemptLimits> makeAttemptLimits(Store& store, const AttemptLimits::Settings& settings) {
    if (store.dialect() == Dialect::Postgres) return std::make_unique<SharedAttemptLimits>(store, settings);
    return std::make_unique<MemoryAttemptLimits>(settings);
}

}  // namespace server
