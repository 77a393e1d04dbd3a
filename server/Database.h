#pragma once
// The storage interface: a pool of connections to one SQL database, with two back
// ends (SQLite in a data folder, PostgreSQL by URL). Statements are written once with
// "$1, $2 ..." placeholders and always take their values as bound parameters; no
// outside value is ever pasted into SQL text. Results come back as text columns.
// Owned by the server; any request thread may lease a connection.

#include "engine/core/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

enum class Dialect { Sqlite, Postgres };

using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;

struct SqlRow {
    std::vector<std::optional<std::string>> columns;  // null columns are empty optionals

    bool isNull(size_t i) const { return !columns.at(i).has_value(); }
    const std::string& text(size_t i) const;  // "" for null
    int64_t integer(size_t i) const;          // 0 for null or non-numeric
};

using SqlRows = std::vector<SqlRow>;

// One open connection; used by one thread at a time (the lease holder).
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // False once the link to the database broke; such a connection is not pooled again.
    virtual bool healthy() const { return true; }
    // Runs one statement with bound parameters; rows of a SELECT or RETURNING.
    virtual sb::Result<SqlRows> query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    // Runs fn inside one transaction that takes the write lock at once; commits when
    // fn returns ok, rolls back otherwise (and when fn throws, rethrowing).
    sb::Result<void> transaction(const std::function<sb::Result<void>(Connection&)>& fn);

protected:
    virtual std::string_view beginStatement() const = 0;
};

class Database {
public:
    class Lease {
    public:
        Lease(Database& owner, std::unique_ptr<Connection> connection)
            : m_owner(&owner), m_connection(std::move(connection)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Connection* operator->() const { return m_connection.get(); }
        Connection& operator*() const { return *m_connection; }

    private:
        Database* m_owner;
        std::unique_ptr<Connection> m_connection;
    };

    Database();
    virtual ~Database();
    virtual Dialect dialect() const = 0;
    // A pooled connection, opened on demand; fails when the database cannot be reached.
    sb::Result<Lease> acquire();

protected:
    virtual sb::Result<std::unique_ptr<Connection>> open() = 0;

private:
    friend class Lease;
    void release(std::unique_ptr<Connection> connection);
    struct Pool;
    std::unique_ptr<Pool> m_pool;  // idle connections
};

// "DIR/sunbun.db", WAL journal; creates the folder's file when missing.
sb::Result<std::unique_ptr<Database>> openSqlite(const std::string& path);
// A libpq connection string or URL ("postgresql://user@host:port/db").
sb::Result<std::unique_ptr<Database>> openPostgres(const std::string& url);
// True when this build carries the PostgreSQL back end.
bool postgresAvailable();

}  // namespace server
