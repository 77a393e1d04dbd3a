#pragma once
// The reference game server and content server on one HTTP(S) port:
//   POST /koruma/API/        the game's commands (form field "cid")
//   GET  /koruma/version.txt the application version (a setting)
//   GET  /api/ip             world time: {"unixtime": N}
//   POST /identity/signin    e-mail and password to an ID token
//   GET  /content/PATH       files of the content folder; paths leaving it are refused
// Owns its database, store and command handler. start() binds and serves on
// background threads; stop() (from the thread that started it) finishes the requests in flight and returns.

#include "engine/core/Result.h"
#include "server/ServerConfig.h"

#include <memory>
#include <string>

namespace server {

class GameApi;

class GameServer {
public:
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the database (migrating its schema) without serving: `account add` uses this.
    sb::Result<void> open();
    // open() when needed, then binds config.host:config.port and serves.
    sb::Result<void> start();
    int port() const { return m_port; }
    // Stops accepting, lets running requests finish, joins the threads. Idempotent.
    void stop();
    GameApi& api();
    const ServerConfig& config() const { return m_config; }

private:
    struct Impl;
    ServerConfig m_config;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};

}  // namespace server
