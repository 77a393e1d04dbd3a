#include "server/GameServer.h"

#include "engine/core/Log.h"
#include "server/GameApi.h"
#include "server/PooledServer.h"

#include <httplib.h>  // built with TLS support (CPPHTTPLIB_OPENSSL_SUPPORT from pkg-config)

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <variant>

namespace server {
namespace fs = std::filesystem;

namespace {

Reply errorReply(int status, const std::string& message) {
    nlohmann::ordered_json body;
    body["code"] = status;
    body["message"] = message;
    return Reply{status, body.dump()};
}

// The command of the request this thread answers, for its log line: the form is read
// by the handler, after the library has parsed the request.
thread_local std::string t_cid;

// The form of a POST: the query's fields, then those of a URL-encoded body, which is
// read only up to `limit` bytes (more, chunked or not, is refused while it arrives).
// The first value of a field wins. A reply instead when the body is too large or broken.
std::variant<Form, Reply> formOf(const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader, size_t limit) {
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, size_t size) {
        if (body.size() + size > limit) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    // The library marks a declared length over the limit 413 without reading it.
    if (tooLarge || (!read && res.status == 413)) {
        return errorReply(413, "request body over " + std::to_string(limit / 1024) + " KiB");
    }
    if (!read) return errorReply(400, "request body cut short");
    Form form;
    for (const auto& [key, value] : req.params) form.emplace(key, value);
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        httplib::Params fields;
        httplib::detail::parse_query_text(body, fields);
        for (const auto& [key, value] : fields) form.emplace(key, value);
    }
    if (auto it = form.find("cid"); it != form.end() && it->second.size() <= 6) t_cid = it->second;
    return form;
}

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    if (reply.retryAfter > 0) res.set_header("Retry-After", std::to_string(reply.retryAfter));
    res.set_content(reply.body, reply.contentType.c_str());
}

const char* contentTypeOf(const fs::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain";
    if (ext == ".png") return "image/png";
    return "application/octet-stream";
}

// Maps a request path below "/content/" to a file inside root, or nothing when the
// path is malformed or would leave the folder (by "..", an absolute part or a link).
std::optional<fs::path> contentFile(const fs::path& root, const std::string& relative) {
    if (relative.empty() || relative.size() > 1024) return std::nullopt;
    std::stringstream parts(relative);
    std::string part;
    fs::path path = root;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos ||
            part.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        path /= part;
    }
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
    const fs::path base = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (b != base.end()) return std::nullopt;
    return real;
}

// Outside text made safe for one log line: control bytes, bytes outside ASCII and the
// backslash itself become \xNN, so a request cannot forge lines or terminal escapes.
std::string escapedForLog(const std::string& text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

struct GameServer::Impl {
    std::unique_ptr<Database> db;
    std::unique_ptr<Store> store;
    std::unique_ptr<GameApi> api;
    std::atomic<int> downloads{0};  // content replies being streamed; outlives http
    std::unique_ptr<httplib::Server> http;
    PooledServer* pooled = nullptr;  // http itself when serving plain HTTP
    std::thread thread;              // the library's own loop, for HTTPS
};

GameServer::GameServer(ServerConfig config) : m_config(std::move(config)), m_impl(std::make_unique<Impl>()) {}

GameServer::~GameServer() { stop(); }

GameApi& GameServer::api() { return *m_impl->api; }

sb::Result<void> GameServer::open() {
    if (m_impl->api) return {};
    if (!m_config.dbUrl.empty()) {
        auto db = openPostgres(m_config.dbUrl);
        if (!db) return db.error();
        m_impl->db = std::move(db.value());
    } else {
        if (m_config.dataDir.empty()) return sb::Error{"no data folder: pass --data DIR (or --db URL)"};
        std::error_code ec;
        fs::create_directories(m_config.dataDir, ec);
        auto db = openSqlite((fs::path(m_config.dataDir) / "sunbun.db").string());
        if (!db) return db.error();
        m_impl->db = std::move(db.value());
    }
    m_impl->store = std::make_unique<Store>(*m_impl->db);
    if (auto r = m_impl->store->migrate(); !r) return r.error();
    m_impl->api = std::make_unique<GameApi>(m_config, *m_impl->store);
    return {};
}

sb::Result<void> GameServer::start() {
    if (auto r = open(); !r) return r;
    if (m_impl->http) return sb::Error{"server already started"};

    if (!m_config.tlsCert.empty() || !m_config.tlsKey.empty()) {
        if (m_config.tlsCert.empty() || m_config.tlsKey.empty()) {
            return sb::Error{"TLS needs both --tls-cert and --tls-key"};
        }
        auto ssl = std::make_unique<httplib::SSLServer>(m_config.tlsCert.c_str(), m_config.tlsKey.c_str());
        if (!ssl->is_valid()) {
            return sb::Error{"cannot load TLS certificate " + m_config.tlsCert + " or key " + m_config.tlsKey};
        }
        m_impl->http = std::move(ssl);
    } else {
        PooledServer::Limits limits;
        limits.threads = std::max(2, m_config.threads);
        limits.maxConnections = std::max(1, m_config.maxConnections);
        limits.requestTimeout = std::chrono::milliseconds(m_config.requestTimeoutMs);
        limits.keepAliveTimeout = std::chrono::milliseconds(m_config.keepAliveTimeoutMs);
        limits.writeTimeout = std::chrono::milliseconds(m_config.writeTimeoutMs);
        limits.maxBodyBytes = m_config.maxBodyBytes;
        auto pooled = std::make_unique<PooledServer>(limits);
        m_impl->pooled = pooled.get();
        m_impl->http = std::move(pooled);
    }
    httplib::Server& http = *m_impl->http;
    const size_t bodyLimit = m_config.maxBodyBytes;
    http.set_payload_max_length(bodyLimit);
    if (!m_impl->pooled) {  // the library's own connection loop, for HTTPS
        const int threads = std::max(2, m_config.threads);
        http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        http.set_keep_alive_max_count(10000);
        http.set_tcp_nodelay(true);  // small replies must not wait for the peer's delayed ACK
        http.set_read_timeout(10, 0);
        // Address reuse lets a restart bind while old connections linger in TIME_WAIT;
        // port reuse (the library's default) would let a second server share the port,
        // and its traffic, against another database.
        http.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
    }

    GameApi& api = *m_impl->api;
    // Forms are read by the handlers, so that the one body limit holds for every
    // encoding (the library would buffer a chunked body whole, and caps URL-encoded
    // ones at its own 8 KiB).
    using Call = Reply (GameApi::*)(const Form&, const std::string&);
    auto formRoute = [&api, bodyLimit](Call call) {
        return [&api, bodyLimit, call](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
            auto form = formOf(req, res, reader, bodyLimit);
            if (auto* refusal = std::get_if<Reply>(&form)) {
                send(res, *refusal);
                closeAfterReply();
                return;
            }
            send(res, (api.*call)(std::get<Form>(form), req.remote_addr));
        };
    };
    http.Post("/koruma/API/", formRoute(&GameApi::command));
    http.Post("/koruma/API", formRoute(&GameApi::command));
    http.Post("/identity/signin", formRoute(&GameApi::identitySignIn));
    // Errors the library answers itself (a bad request line, an unknown route) get
    // the same JSON shape as the commands' own.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        send(res, errorReply(res.status, res.status == 404 ? "no such route" : "bad request"));
        return httplib::Server::HandlerResponse::Handled;
    }));
    const std::string version = m_config.appVersion;
    http.Get("/koruma/version.txt", [version](const httplib::Request&, httplib::Response& res) {
        res.set_content(version, "text/plain");
    });
    const Clock clock = m_config.clock;
    http.Get("/api/ip", [clock](const httplib::Request& req, httplib::Response& res) {
        nlohmann::ordered_json body;
        body["client_ip"] = req.remote_addr;
        body["unixtime"] = clock();
        res.set_content(body.dump(), "application/json");
    });
    const fs::path contentRoot = m_config.contentDir;
    // A download holds a worker for as long as the client takes to read it: past
    // maxDownloads at once, more are told to come back, so commands keep workers.
    const int maxDownloads = std::clamp(m_config.maxDownloads, 1, std::max(1, m_config.threads - 1));
    std::atomic<int>& downloads = m_impl->downloads;
    http.Get(R"(/content/(.*))", [contentRoot, maxDownloads, &downloads](const httplib::Request& req,
                                                                         httplib::Response& res) {
        auto file = contentRoot.empty() ? std::nullopt : contentFile(contentRoot, req.matches[1]);
        if (!file) {
            res.status = 404;
            res.set_content(R"({"code":404,"message":"no such content"})", "application/json");
            return;
        }
        // Streamed a piece at a time: packs may be large and many download at once.
        // The provider must be copyable, so the open file is shared by its copies.
        std::error_code ec;
        const auto size = fs::file_size(*file, ec);
        auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
        if (ec || !*in) {
            res.status = 404;
            res.set_content(R"({"code":404,"message":"no such content"})", "application/json");
            return;
        }
        if (downloads.fetch_add(1) >= maxDownloads) {
            downloads.fetch_sub(1);
            Reply busy = errorReply(503, "too many downloads at once; try again shortly");
            busy.retryAfter = 5;
            return send(res, busy);
        }
        res.set_content_provider(
            static_cast<size_t>(size), contentTypeOf(*file),
            [in](size_t offset, size_t length, httplib::DataSink& sink) {
                std::array<char, 64 * 1024> piece;
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(piece.data(), static_cast<std::streamsize>(std::min(length, piece.size())));
                const std::streamsize got = in->gcount();
                if (got <= 0) return false;  // the file shrank under us: the connection is cut
                return sink.write(piece.data(), static_cast<size_t>(got));
            },
            [&downloads](bool) { downloads.fetch_sub(1); });
    });

    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        sb::Log::error("REQUEST FAILED: " + escapedForLog(req.path) + ": " + what);
        res.status = 500;
        res.set_content(R"({"code":500,"message":"internal error"})", "application/json");
    });
    // One line per request: method, path, command, status, client. Never the
    // form values: they carry tokens, keys and records.
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::string line = escapedForLog(req.method) + " " + escapedForLog(req.path);
        if (!t_cid.empty()) line += " cid=" + escapedForLog(t_cid);
        t_cid.clear();
        line += " -> " + std::to_string(res.status) + " from " + req.remote_addr;
        sb::Log::info(line);
    });

    if (m_impl->pooled) {
        auto bound = m_impl->pooled->bind(m_config.host, m_config.port);
        if (!bound) {
            m_impl->pooled = nullptr;
            m_impl->http.reset();
            return bound.error();
        }
        m_port = *bound;
        m_impl->pooled->serve();
        return {};
    }
    // HTTPS keeps the library's own connection handling (one thread per connection).
    if (m_config.port == 0) {
        m_port = http.bind_to_any_port(m_config.host.c_str());
    } else {
        m_port = http.bind_to_port(m_config.host.c_str(), m_config.port) ? m_config.port : -1;
    }
    if (m_port <= 0) {
        m_impl->http.reset();
        return sb::Error{"cannot listen on " + m_config.host + ":" + std::to_string(m_config.port) +
                         " (port in use, or not allowed)"};
    }
    m_impl->thread = std::thread([&http] { http.listen_after_bind(); });
    // A stop() that came before the loop runs would be lost; wait for it to run.
    for (int i = 0; i < 2000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

void GameServer::stop() {
    if (!m_impl || !m_impl->http) return;
    if (m_impl->pooled) return m_impl->pooled->stopServing();
    m_impl->http->stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}


}  // namespace server
