#pragma once
// A real HTTP server on 127.0.0.1 for tests: binds a free port at construction, add
// handlers through server(), then start() serves them from a background thread.
// The destructor stops the server and joins its thread. Given a TestCertificate it
// serves HTTPS with that identity instead.
//
// Owned by a test or fixture. Handlers run on the server's worker threads: guard
// anything they share with the test. Add every handler before start(); the server
// reads its handler tables from those threads without locking.
//
//     sb::test::TestHttpServer http;
//     http.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
//         res.set_content("hi", "text/plain");
//     });
//     http.start();
//     client.get(http.url("/hello"));

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace sb::test {

class TestCertificate;

class TestHttpServer {
public:
    // Bound, not yet serving; throws std::runtime_error if no port can be bound or the
    // certificate cannot be loaded. The certificate must outlive construction only.
    explicit TestHttpServer(const TestCertificate* https = nullptr);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& server() { return *m_server; }
    // GET PREFIX/NAME answers with the bytes of FOLDER/NAME (404 when there is no such
    // file, or NAME climbs out of the folder): content servers of tests. Before start().
    void serveFolder(const std::string& prefix, std::filesystem::path folder);

    // Serves from a background thread; returns once the server accepts connections.
    // Once only: a stopped server has closed its port.
    void start();
    // Stops serving and joins the thread (the destructor does this too). Waits for
    // handlers that are still running; the port then refuses connections.
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" (or https) followed by path ("/api/x").
    std::string url(const std::string& path = "/") const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;  // runs listen_after_bind() while serving
    int m_port = 0;
    std::string m_scheme = "http";
    bool m_stopped = false;
};

}  // namespace sb::test
