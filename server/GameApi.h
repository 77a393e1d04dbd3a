#pragma once
// The game server's commands: one entry point per HTTP route, taking the posted form
// and the client's address and answering a status with a JSON body. Every command
// checks its credential before it reads or changes anything, validates each field
// (a bad value is 422 with a short reason) and never throws; a storage failure is a
// logged 500. Owned by the HTTP server; called from its request threads.

#include "server/AttemptLimits.h"
#include "server/Identity.h"
#include "server/ServerConfig.h"
#include "server/Store.h"
#include "server/Validation.h"

#include <cstdint>
#include <string>

namespace server {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int64_t retryAfter = 0;  // seconds, sent as Retry-After with a 429
};

class GameApi {
public:
    GameApi(const ServerConfig& config, Store& store);

    // POST of the API base path: the command named by "cid".
    Reply command(const Form& form, const std::string& address);
    // POST "/identity/signin": "email" and "password" to an ID token.
    Reply identitySignIn(const Form& form, const std::string& address);

    // Creates an identity account; false when the e-mail already has one.
    sb::Result<bool> addAccount(const std::string& email, const std::string& password);

    // The server's day number of a moment (days since 1970-01-01 in the configured zone).
    int64_t dayOf(int64_t unixSeconds) const;

private:
    Reply signUp(const Form& form, const std::string& address);
    Reply checkUserName(const Form& form);
    Reply signIn(const Form& form, const std::string& address);
    Reply leaderboard(const Form& form);
    Reply unlockMarker(const Form& form);
    Reply uploadRun(const Form& form);
    Reply loadDay(const Form& form);
    Reply saveDay(const Form& form);
    Reply saveRecord(const Form& form);
    Reply loadRecord(const Form& form);

    // The user whose "user_key" and access token ("tokens") are posted.
    sb::Result<User> userOfToken(const Form& form, Reply& refusal);
    // The user whose "id" and "user_key" are posted with the API key.
    sb::Result<User> userOfApiKey(const Form& form, Reply& refusal);
    // A signed-in platform identity whose e-mail is the posted "email".
    bool checkIdToken(const Form& form, std::string& email, Reply& refusal);
    // The "email" field of a sign-in or sign-up, within the attempt limits and
    // matching a valid ID token; otherwise false with the refusal to answer.
    bool signedInEmail(const Form& form, const std::string& address, std::string& email, Reply& refusal);
    bool withinAttemptLimits(const std::string& account, const std::string& address, Reply& refusal);

    // Today's draw and finished flags of a user, drawing the missions when needed.
    sb::Result<void> fillDay(const User& user, std::vector<int32_t>& missions, std::vector<bool>& finished);
    // Judges the day's missions on its stored progress; a mission once finished stays
    // finished for the day, so newly finished ones are stored, merged with the flags
    // another request (of this server or another) stored meanwhile.
    sb::Result<std::vector<bool>> judgeDay(const User& user, int64_t day, const DayRecord& record);
    std::string loginData(const User& user, const std::string& accessToken, const std::vector<int32_t>& missions,
                          const std::vector<bool>& finished);

    const ServerConfig& m_config;
    Store& m_store;
    Identity m_identity;
    std::unique_ptr<AttemptLimits> m_attempts;
};

// The day's four missions: distinct ids from 1 to 33, drawn at random.
std::vector<int32_t> drawDailyMissions();

}  // namespace server
