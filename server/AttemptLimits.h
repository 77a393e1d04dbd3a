#pragma once
// Sign-in and registration attempts, limited per account e-mail and per client
// address within one sliding window. Counted in the process's memory when the server
// stands alone on SQLite (fast, nothing to share), and in the database on PostgreSQL,
// where every server sharing the database counts the same attempts. Owned by the
// command handler; called from any request thread.

#include "engine/core/Result.h"
#include "server/Store.h"

#include <cstdint>
#include <memory>
#include <string>

namespace server {

class AttemptLimits {
public:
    struct Settings {
        int perAccount = 10;
        int perAddress = 60;
        int64_t windowSeconds = 60;
    };
    virtual ~AttemptLimits() = default;
    // 0 when one more attempt for `account` (empty: none) and `address` is allowed at
    // `now`, and then it is counted; otherwise the seconds until it will be, and
    // nothing is counted, so refused attempts do not prolong the wait.
    virtual sb::Result<int64_t> admit(const std::string& account, const std::string& address, int64_t now) = 0;
};

// In memory for SQLite, in the database for PostgreSQL.
std::unique_ptr<AttemptLimits> makeAttemptLimits(Store& store, const AttemptLimits::Settings& settings);

}  // namespace server
