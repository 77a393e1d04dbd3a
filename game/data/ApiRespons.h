#pragma once
// Records of the signed-in user as the game server sends them, and the reply
// envelopes of the server's commands. `DefaultParameters` is the login data the hub
// keeps as `userLoginParameter`; `LoginParameters` is the platform account (not sent).

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game/data/JsonFields.h"

namespace game::ApiRespons {

struct LeaderboardData {
    std::int32_t id = 0;
    std::string name;
    std::int32_t game_total = 0;  // the value shown in the row
    std::int32_t ranks = 0;       // the user's rank (shown for self_ranks)

    static constexpr auto fields() {
        return std::tuple{field("id", &LeaderboardData::id), field("name", &LeaderboardData::name),
                          field("game_total", &LeaderboardData::game_total), field("ranks", &LeaderboardData::ranks)};
    }
};

struct DefaultParameters {
    std::string name;
    std::string birthday;
    std::string gender;
    std::string user_key;      // sent as "user_key"
    std::string referral_code;
    std::string uuid;
    std::string access_token;  // sent as "tokens"
    std::string save_data;     // Base64 of the progress record's JSON (reply to 70003)
    std::int32_t id = 0;       // the user's number, sent as "id"
    std::int32_t area0 = 0;
    std::int32_t area1 = 0;    // unlock state of area 1 (reply to 20004)
    std::int32_t area2 = 0;    // unlock state of area 2 (reply to 20004)
    bool japan_version = false;
    std::vector<std::int32_t> DailyTask;  // the day's four mission ids
    std::vector<bool> FinishedDaily;      // their finished flags
    std::vector<LeaderboardData> leaderboard;  // best first
    LeaderboardData self_ranks;

    static constexpr auto fields() {
        return std::tuple{field("name", &DefaultParameters::name),
                          field("birthday", &DefaultParameters::birthday),
                          field("gender", &DefaultParameters::gender),
                          field("user_key", &DefaultParameters::user_key),
                          field("referral_code", &DefaultParameters::referral_code),
                          field("uuid", &DefaultParameters::uuid),
                          field("access_token", &DefaultParameters::access_token),
                          field("save_data", &DefaultParameters::save_data),
                          field("id", &DefaultParameters::id),
                          field("area0", &DefaultParameters::area0),
                          field("area1", &DefaultParameters::area1),
                          field("area2", &DefaultParameters::area2),
                          field("japan_version", &DefaultParameters::japan_version),
                          field("DailyTask", &DefaultParameters::DailyTask),
                          field("FinishedDaily", &DefaultParameters::FinishedDaily),
                          field("leaderboard", &DefaultParameters::leaderboard),
                          field("self_ranks", &DefaultParameters::self_ranks)};
    }
};

struct LoginParameters {
    std::string gids;     // platform account id
    std::string email;
    std::string g_token;  // platform identity token

    static constexpr auto fields() {
        return std::tuple{field("gids", &LoginParameters::gids), field("email", &LoginParameters::email),
                          field("g_token", &LoginParameters::g_token)};
    }
};

// Reply envelope whose data is the login data.
struct DefaultRespons {
    std::int32_t code = 0;
    DefaultParameters data;

    static constexpr auto fields() {
        return std::tuple{field("code", &DefaultRespons::code), field("data", &DefaultRespons::data)};
    }
};

// Reply envelope whose data is Base64 of a further JSON text (or empty).
struct SignInUpRespons {
    std::int32_t code = 0;
    std::string data;

    static constexpr auto fields() {
        return std::tuple{field("code", &SignInUpRespons::code), field("data", &SignInUpRespons::data)};
    }
};

}  // namespace game::ApiRespons
