#pragma once
// Settings of one server process: where it listens and keeps its data, the secrets
// it is given, and the game rules that are the server's own (day boundary, unlock
// thresholds, score bounds, rate limits). Filled by the program from its flags; tests
// fill it directly, with a manual clock and a fast password hash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace server {

// Unix seconds now; injectable so tests can move across a day boundary.
using Clock = std::function<int64_t()>;
Clock systemClock();

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port (tests)
    std::string dataDir;       // SQLite file and the identity secret live here
    std::string contentDir;    // served under "/content/"; empty: no content
    std::string dbUrl;         // PostgreSQL URL; empty: SQLite under dataDir
    std::string tlsCert, tlsKey;
    int threads = 32;          // request threads; they serve requests that have fully arrived
    // Connections open at once (waiting, being read or answered); more are closed at once.
    int maxConnections = 512;
    // A request's line, headers and body must arrive within this from its first byte;
    // an idle keep-alive connection is closed after keepAliveTimeoutMs.
    int requestTimeoutMs = 10000;
    int keepAliveTimeoutMs = 5000;
    int writeTimeoutMs = 10000;     // a reply that makes no progress for this long is dropped
    size_t maxBodyBytes = 256 * 1024;  // one limit for every request body, however encoded
    int maxDownloads = 16;     // content replies streamed at once (at most threads - 1); more get 503

    std::string apiKey;        // required by 70002 and 70003; never logged
    std::string tokenSecret;   // signs ID tokens; never logged
    int64_t idTokenLifetime = 3600;
    int passwordIterations = 600000;  // PBKDF2-SHA256 rounds for new password hashes

    std::string appVersion = "1.0.0";  // served by "/koruma/version.txt"
    int64_t dayOffsetSeconds = 0;      // the day starts at 00:00 of UTC + this offset

    // Area n + 1 opens when a run in area n scores at least unlockScore[n].
    std::array<int64_t, 2> unlockScore = {5000, 15000};
    // Bounds of one run's reported values; beyond them no run can reach.
    int64_t maxRunScore = 1000000;
    int64_t maxRunGold = 10000;
    int64_t maxDayDistance = 10000000;
    int64_t maxDaySunbun = 1000000;

    // Sign-in and registration attempts per window, per account and per client address.
    int attemptsPerAccount = 10;
    int attemptsPerAddress = 60;
    int64_t attemptWindowSeconds = 60;

    Clock clock = systemClock();
};

}  // namespace server
