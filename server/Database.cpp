/*
 * Lends out connections and takes them back. A lease takes an idle connection or opens a new one,
 * with no upper limit here, and its destructor returns it. Since a lease points at its Database,
 * it must end before the Database does.
 */
#include "server/Database.h"

#include <charconv>
#include <mutex>

namespace server {

const std::string& SqlRow::text(size_t i) const {
    static const std::string empty;
    const auto& c = columns.at(i);
    return c ? *c : empty;
}

int64_t SqlRow::integer(size_t i) const {
    const std::string& t = text(i);
    int64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// The connection must not already be inside a transaction. The first failure is the one reported;
// the result of a rollback is ignored.
sb::Result<void> Connection::transaction(const std::function<sb::Result<void>(Connection&)>& fn) {
    if (auto begun = query(beginStatement()); !begun) return begun.error();
    sb::Result<void> outcome;
    try {
        outcome = fn(*this);
    } catch (...) {
        (void)query("ROLLBACK");
        throw;
    }
    if (!outcome) {
        (void)query("ROLLBACK");
        return outcome;
    }
    if (auto committed = query("COMMIT"); !committed) {
        (void)query("ROLLBACK");
        return committed.error();
    }
    return {};
}

struct Database::Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> idle;
};

Database::Database() : m_pool(std::make_unique<Pool>()) {}
Database::~Database() = default;

sb::Result<Database::Lease> Database::acquire() {
    {
        std::lock_guard lock(m_pool->mutex);
        if (!m_pool->idle.empty()) {
            auto connection = std::move(m_pool->idle.back());
            m_pool->idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Opened outside the lock, so a slow connect does not hold up threads that return or take idle
    // connections.
    auto opened = open();
    if (!opened) return opened.error();
    return Lease(*this, std::move(opened.value()));
}

void Database::release(std::unique_ptr<Connection> connection) {
    // A broken connection is closed here as the pointer goes out of scope.
    if (!connection->healthy()) return;
    std::lock_guard lock(m_pool->mutex);
    m_pool->idle.push_back(std::move(connection));
}

Database::Lease::~Lease() {
    // A lease that was moved from holds no connection, so each one is returned once.
    if (m_connection) m_owner->release(std::move(m_connection));
}

}  // namespace server
