#pragma once
// The server's records in the database: identity accounts, game users with their
// access-token hashes, progress records, the day's missions and progress, card scans,
// runs, area unlocks and the leaderboard. One method per question the game server
// asks; every statement is written once for both back ends with bound parameters.
// Owned by the server next to its Database; safe to use from any request thread.

#include "server/Database.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Account {
    int64_t id = 0;
    std::string email;
    std::string passwordHash;
};

struct User {
    int64_t id = 0;
    std::string email;
    std::string name;
    std::string userKey;
    std::string tokenHash;  // SHA-256 hex of the current access token
    std::string uuid;
    int64_t totalScore = 0;
    bool area1Open = false;
    bool area2Open = false;
};

struct DayRecord {
    std::string missions;                 // "3,17,22,5": the day's draw
    std::optional<std::string> progress;  // JSON text of the day's progress as last saved
    std::array<int64_t, 3> scans{};       // cards registered that day: character, collection, gadget
    std::string finished;                 // "1010": missions already finished that day, in draw order
};

struct LeaderboardRow {
    int64_t id = 0;
    std::string name;
    int64_t total = 0;
    int64_t rank = 0;
};

enum class CreateUserOutcome { Created, EmailTaken, NameTaken };

class Store {
public:
    explicit Store(Database& db);
    ~Store();

    // Creates or upgrades the schema to the newest version; run once at start.
    sb::Result<void> migrate();
    static int schemaVersion();

    sb::Result<bool> createAccount(const std::string& email, const std::string& passwordHash, int64_t now);
    sb::Result<std::optional<Account>> findAccount(const std::string& email);

    sb::Result<bool> nameTaken(const std::string& nameKey);
    sb::Result<CreateUserOutcome> createUser(const User& user, const std::string& nameKey, int64_t now);
    sb::Result<std::optional<User>> userByEmail(const std::string& email);
    sb::Result<std::optional<User>> userByKey(const std::string& userKey);
    sb::Result<std::optional<User>> userById(int64_t id);
    sb::Result<void> setTokenHash(int64_t userId, const std::string& tokenHash);

    // Returns once the record is committed. Saves arriving together share one
    // transaction (group commit), applied in arrival order, so the last one wins.
    sb::Result<void> putSave(int64_t userId, const std::string& saveText, int64_t now);
    sb::Result<std::optional<std::string>> getSave(int64_t userId);

    // Stores the draw unless the day already has one; returns the day as stored.
    sb::Result<DayRecord> ensureDay(int64_t userId, int64_t day, const std::string& missions);
    sb::Result<std::optional<DayRecord>> getDay(int64_t userId, int64_t day);
    sb::Result<void> putProgress(int64_t userId, int64_t day, const std::string& progressText);
    // Replaces the day's finished flags only while they still read `before`; false
    // when another request changed them first (read the day again and merge).
    sb::Result<bool> putFinished(int64_t userId, int64_t day, const std::string& before, const std::string& finished);
    // kind: 0 character, 1 collection, 2 gadget.
    sb::Result<void> addScan(int64_t userId, int64_t day, int kind, int markerId, int64_t now);

    struct Run {
        int charId = 0;
        int areaId = 0;
        int64_t distance = 0;
        int64_t sunbun = 0;
        int64_t goldSunbun = 0;
        int64_t score = 0;
    };
    // Records the run and adds its score to the user's total, in one transaction.
    sb::Result<void> recordRun(int64_t userId, int64_t day, const Run& run, int64_t now);
    // Opens area 1 or 2; true when this call opened it (false: it was open already).
    sb::Result<bool> openArea(int64_t userId, int area);

    sb::Result<std::vector<LeaderboardRow>> leaderboard(int limit);
    sb::Result<LeaderboardRow> rankOf(const User& user);

    // Attempts counted in the database, so that every server sharing it counts them
    // together. One key of one limit: `scope` names the limit, `key` what it counts.
    struct AttemptKey {
        int scope = 0;
        std::string key;
        int limit = 0;
    };
    // Counts one attempt under every key at `now` when each has fewer than its limit
    // within the last `window` seconds, and returns 0; otherwise counts nothing and
    // returns the seconds until all of them allow one. Atomic across servers.
    sb::Result<int64_t> admitAttempt(const std::vector<AttemptKey>& keys, int64_t now, int64_t window);
    // Forgets every attempt that left the window (of keys that never came back).
    sb::Result<void> forgetAttempts(int64_t now, int64_t window);

    Dialect dialect() const;

private:
    struct SaveGroup;
    Database& m_db;
    std::unique_ptr<SaveGroup> m_saves;  // saves waiting for the next group commit
};

}  // namespace server
