// SQLite back end: one file in the data folder, WAL journal so readers never wait
// for the writer, a busy time-out so concurrent writers queue instead of failing.

#include "server/Database.h"

#include <sqlite3.h>

#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace server {
namespace {

// "$7" becomes "?7": SQLite binds "?NNN" at exactly index NNN.
std::string toSqlitePlaceholders(std::string_view sql) {
    std::string out(sql);
    for (char& c : out) {
        if (c == '$') c = '?';
    }
    return out;
}

bool startsWith(std::string_view sql, std::string_view word) {
    const size_t at = sql.find_first_not_of(" \n\t");
    if (at == std::string_view::npos || sql.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(sql[at + i])) != word[i]) return false;
    }
    return true;
}

// Writers of one process take turns on a mutex instead of SQLite's busy handler,
// whose sleeps would add tens of milliseconds under load. Other processes (an
// "account add" next to a running server) still meet the busy time-out.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* db, std::mutex& writeLock) : m_db(db), m_writeLock(writeLock) {}
    ~SqliteConnection() override {
        for (auto& [_, stmt] : m_statements) sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    sb::Result<SqlRows> query(std::string_view sql, const std::vector<SqlValue>& params) override {
        const bool reads = startsWith(sql, "SELECT") || startsWith(sql, "PRAGMA");
        if (startsWith(sql, "BEGIN")) {
            m_transaction = std::unique_lock(m_writeLock);
            return run(sql, params);
        }
        if (startsWith(sql, "COMMIT") || startsWith(sql, "ROLLBACK")) {
            auto r = run(sql, params);
            if (m_transaction.owns_lock()) m_transaction.unlock();
            return r;
        }
        if (reads || m_transaction.owns_lock()) return run(sql, params);
        std::lock_guard lock(m_writeLock);
        return run(sql, params);
    }

protected:
    std::string_view beginStatement() const override { return "BEGIN IMMEDIATE"; }

private:
    // Statements are prepared once per connection and kept: the server asks the same
    // few questions over and over, and parsing them again cost more than running them.
    sb::Result<sqlite3_stmt*> prepared(std::string_view sql) {
        auto found = m_statements.find(sql);
        if (found != m_statements.end()) return found->second;
        const std::string text = toSqlitePlaceholders(sql);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return sb::Error{std::string("sqlite prepare: ") + sqlite3_errmsg(m_db)};
        }
        if (m_statements.size() >= kMaxStatements) {
            for (auto& [_, kept] : m_statements) sqlite3_finalize(kept);
            m_statements.clear();
        }
        m_statements.emplace(std::string(sql), stmt);
        return stmt;
    }

    sb::Result<SqlRows> run(std::string_view sql, const std::vector<SqlValue>& params) {
        auto prepare = prepared(sql);
        if (!prepare) return prepare.error();
        sqlite3_stmt* stmt = *prepare;
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        // Bound values stay in params until the statement is reset, so they are not copied.
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(params[i])) {
                rc = sqlite3_bind_null(stmt, index);
            } else if (auto* n = std::get_if<int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(stmt, index, *n);
            } else {
                const auto& s = std::get<std::string>(params[i]);
                rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
            if (rc != SQLITE_OK) return sb::Error{std::string("sqlite bind: ") + sqlite3_errmsg(m_db)};
        }
        SqlRows rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) return sb::Error{std::string("sqlite step: ") + sqlite3_errmsg(m_db)};
            SqlRow row;
            const int n = sqlite3_column_count(stmt);
            row.columns.reserve(n);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.columns.emplace_back();
                } else {
                    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.columns.emplace_back(std::string(p, sqlite3_column_bytes(stmt, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    static constexpr size_t kMaxStatements = 64;  // far above the server's own; bounds odd callers

    sqlite3* m_db;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_statements;
    std::mutex& m_writeLock;                  // shared by the connections of one database
    std::unique_lock<std::mutex> m_transaction;  // held from BEGIN to COMMIT or ROLLBACK
};

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(std::string path) : m_path(std::move(path)) {}
    Dialect dialect() const override { return Dialect::Sqlite; }

protected:
    sb::Result<std::unique_ptr<Connection>> open() override {
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(m_path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            std::string message = "cannot open database " + m_path + ": " + (db ? sqlite3_errmsg(db) : "out of memory") +
                                  " (check that --data names a writable folder)";
            sqlite3_close_v2(db);
            return sb::Error{message};
        }
        sqlite3_busy_timeout(db, 10000);
        auto connection = std::make_unique<SqliteConnection>(db, m_writeLock);
        // WAL survives a killed process: a committed transaction is in the log file
        // before the commit returns. NORMAL sync only risks the last commits on power loss.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
            if (auto r = connection->query(pragma, {}); !r) return r.error();
        }
        return std::unique_ptr<Connection>(std::move(connection));
    }

private:
    std::string m_path;
    std::mutex m_writeLock;
};

}  // namespace

sb::Result<std::unique_ptr<Database>> openSqlite(const std::string& path) {
    // SQLite's memory statistics take one process-wide mutex on every allocation, which
    // all request threads then queue on. Only possible before SQLite starts; a later
    // call fails harmlessly.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    auto db = std::make_unique<SqliteDatabase>(path);
    auto probe = db->acquire();  // fail at start, not at the first request
    if (!probe) return probe.error();
    return std::unique_ptr<Database>(std::move(db));
}

}  // namespace server
