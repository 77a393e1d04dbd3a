// PostgreSQL back end over libpq: several server processes may share one database.
// Parameters travel apart from the statement text (PQexecParams), as text values.

#include "server/Database.h"

#ifdef SB_HAVE_LIBPQ
#include <libpq-fe.h>
#endif

namespace server {

#ifdef SB_HAVE_LIBPQ
namespace {

// Owns the PGconn it is given: the destructor finishes it, so nobody else may close that handle.
class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(PGconn* conn) : m_conn(conn) {}
    ~PostgresConnection() override { PQfinish(m_conn); }

    Dialect dialect() const override { return Dialect::Postgres; }
    // Reads the state libpq last recorded, without a round trip, so a server that has gone away
    // shows up here only after a call on this connection has failed.
    bool healthy() const override { return PQstatus(m_conn) == CONNECTION_OK; }

    sb::Result<SqlRows> query(std::string_view sql, const std::vector<SqlValue>& params) override {
        // Sized up front because values keeps pointers into these strings, which must stay put
        // until PQexecParams returns. The number 42 travels as "42" from texts[0], a string is
        // pointed at directly in params, and a null leaves its nullptr, which libpq sends as SQL
        // NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (auto* n = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            } else if (auto* s = std::get_if<std::string>(&params[i])) {
                values[i] = s->c_str();
            }
        }
        const std::string text(sql);
        // The null type list lets the server infer each parameter's type from the statement; the
        // final 0 asks for results as text.
        PGresult* res = PQexecParams(m_conn, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0);
        // Frees the result on both the error return and the normal one. A null result is fine too:
        // PQresultStatus reports it as a fatal error and PQclear ignores it.
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{res};
        const ExecStatusType status = PQresultStatus(res);
        // COMMAND_OK is success without rows, such as an UPDATE; TUPLES_OK is success with a row
        // set, even an empty one.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            return sb::Error{std::string("postgresql: ") + PQerrorMessage(m_conn)};
        }
        SqlRows rows;
        const int n = PQntuples(res);
        const int m = PQnfields(res);
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            SqlRow row;
            row.columns.reserve(m);
            for (int c = 0; c < m; ++c) {
                // PQgetvalue gives an empty string for NULL, so only this test keeps NULL apart
                // from "".
                if (PQgetisnull(res, r, c)) {
                    row.columns.emplace_back();
                } else {
                    row.columns.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

protected:
    std::string_view beginStatement() const override { return "BEGIN"; }

private:
    PGconn* m_conn;
};

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(std::string url) : m_url(std::move(url)) {}
    Dialect dialect() const override { return Dialect::Postgres; }

protected:
    sb::Result<std::unique_ptr<Connection>> open() override {
        PGconn* conn = PQconnectdb(m_url.c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            // The message names host and database but never the password.
            std::string message = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn) +
                                  " (check --db and that the server is running)";
            // A failed connect still yields an object to finish. The message is copied before
            // this, since PQerrorMessage points into memory that PQfinish frees.
            PQfinish(conn);
            return sb::Error{message};
        }
        auto connection = std::make_unique<PostgresConnection>(conn);
        // Keeps NOTICE chatter off the connection. The unique_ptr already owns conn, so a failure
        // here closes it on return.
        if (auto r = connection->query("SET client_min_messages TO WARNING", {}); !r) return r.error();
        return std::unique_ptr<Connection>(std::move(connection));
    }

private:
    std::string m_url;
};

}  // namespace

bool postgresAvailable() { return true; }

sb::Result<std::unique_ptr<Database>> openPostgres(const std::string& url) {
    auto db = std::make_unique<PostgresDatabase>(url);
    // Takes one connection now, so that a wrong URL or a stopped server is reported by this call
    // and not by a later query.
    auto probe = db->acquire();
    if (!probe) return probe.error();
    return std::unique_ptr<Database>(std::move(db));
}

#else

bool postgresAvailable() { return false; }

sb::Result<std::unique_ptr<Database>> openPostgres(const std::string&) {
    return sb::Error{"this build has no PostgreSQL support (install libpq-dev and rebuild), or use SQLite without --db"};
}

#endif

}  // namespace server
