#include "tests/support/TestHttpServer.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestCertificate.h"

namespace sb::test {

TestHttpServer::TestHttpServer(const TestCertificate* https) {
    if (https) {
        auto tls = std::make_unique<httplib::SSLServer>(https->certFile().c_str(), https->keyFile().c_str());
        if (!tls->is_valid()) throw std::runtime_error("TestHttpServer: could not load the test certificate");
        m_server = std::move(tls);
        m_scheme = "https";
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // Idle keep-alive connections hold a worker until this runs out; keep it short
    // so stop() is prompt even while a client keeps its connections open.
    m_server->set_keep_alive_timeout(1);
    // Answers go out in several writes; without this, delayed ACKs add ~40 ms to
    // every request on a reused connection.
    m_server->set_tcp_nodelay(true);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("TestHttpServer: could not bind a port on 127.0.0.1");
}

TestHttpServer::~TestHttpServer() {
    // The listening socket is closed only when serving ends, so a server that never
    // served is started first; otherwise its port would keep accepting connections.
    if (!m_stopped && !m_thread.joinable()) start();
    stop();
}

void TestHttpServer::start() {
    if (m_stopped) throw std::runtime_error("TestHttpServer: a stopped server cannot start again");
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The socket already queues connections; waiting for the accept loop makes stop() safe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("TestHttpServer: server did not start within 10 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TestHttpServer::stop() {
    if (!m_thread.joinable()) return;
    m_server->stop();
    m_thread.join();
    m_stopped = true;
}

void TestHttpServer::serveFolder(const std::string& prefix, std::filesystem::path folder) {
    m_server->Get(prefix + "/(.*)", [folder = std::move(folder)](const httplib::Request& req, httplib::Response& res) {
        const std::filesystem::path name = req.matches[1].str();
        for (const auto& part : name)
            if (part == "..") return void(res.status = 404);
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) return void(res.status = 404);
        std::stringstream body;
        body << in.rdbuf();
        res.set_content(body.str(), "application/octet-stream");
    });
}

std::string TestHttpServer::url(const std::string& path) const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace sb::test
