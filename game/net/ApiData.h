#pragma once
// The game server's commands for the account, the leaderboard, card unlocks and run
// scores. Every command is a form POST to the API base URL with "cid" first and
// "app_version" last; replies are JSON, often carrying Base64 of a further JSON text.
//
// Each operation returns a routine that the calling component runs on the main
// thread (startRoutine, or co_await it from a routine of its own). The routine sends
// its request, waits for the answer and calls the callback at most once, then ends.
// Every request is limited by ApiSettings::timeoutSeconds, so every routine ends;
// a timed-out or refused request counts as a failed one and gives the operation's
// failure value (none, false) or, where stated, no callback.
// A reply that is not valid JSON, or whose Base64 does not decode, ends the operation
// without a callback.
//
// Arguments are taken by value: the routine keeps its own copies. Callbacks run on
// the main thread, inside the WebClient's pump. A routine that needs the answer
// awaits it through sb::callbackResult (engine/core/Routine.h), which starts the
// operation on the component, so that it ends with that component, and turns "no
// callback" into an error once the operation has ended:
//
//     using Login = std::optional<game::ApiRespons::DefaultParameters>;
//     const game::ApiConnection api = game::ApiConnection::of(world(), settings);
//     const sb::Async<Login> signIn = sb::callbackResult<Login>(*this, [&](auto reply) {
//         return game::ApiData::SignIn(api, email, token, reply);
//     });
//     const sb::Result<Login> login = co_await signIn;  // a named local: the g++ 12 pitfall

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "engine/web/WebClient.h"
#include "game/data/ApiRespons.h"
#include "game/data/DailyTask.h"
#include "game/data/ResultDataGame.h"
#include "game/net/ApiSettings.h"
#include "game/net/OnlineLookup.h"

namespace game {

// Command codes sent as "cid".
enum class ApiCommand : std::int32_t {
    Signup = 10001,
    CheckUsername = 10002,
    SignIn = 10003,
    Leaderboard = 30004,
    UnlockMarker = 20001,
    UploadScore = 20004,
    LoadDaily = 20007,
    SaveDaily = 20008,
    SaveRecord = 70002,
    LoadRecord = 70003,
};

// The form of a command: "cid", then `fields` in order, then "app_version".
sb::FormFields commandForm(ApiCommand cid, sb::FormFields fields, const ApiSettings& settings);

// Posts a command form to the API base URL with the request time-out.
sb::Async<sb::WebResponse> postCommand(const ApiConnection& api, const sb::FormFields& form);

// The HTTP status of a request's outcome; 0 when no answer came (refused, timed out).
long statusOf(const sb::Result<sb::WebResponse>& reply);

class ApiData {
public:
    using LoginCallback = std::function<void(std::optional<ApiRespons::DefaultParameters>)>;
    using UserLookup = OnlineLookup<ApiRespons::DefaultParameters>;
    using UserLookupCallback = std::function<void(UserLookup)>;
    using BoolCallback = std::function<void(bool)>;
    using IntCallback = std::function<void(std::int32_t)>;

    // 10003, then 30004 for the leaderboard. The login data with the leaderboard
    // filled in (left as the first reply had it when 30004 fails or its reply cannot
    // be read: the sign-in itself succeeded); NoRecord only when the server says it
    // knows no such user (403, logged "NO USER AVAILABLE!"); Failed for any other
    // code (logged with it; 0 when no answer came). Only NoRecord may lead to a
    // registration: a busy or failing server says nothing about the user.
    static sb::Routine SignIn(ApiConnection api, std::string email, std::string g_token,
                              UserLookupCallback finalRespon);

    // 10001. The new user's login data on 201, else none.
    static sb::Routine Signup(ApiConnection api, LoginCallback finalRespon, std::string email, std::string g_token,
                              std::string name);

    // 10002. true = free (200), false = taken (422); no callback on anything else.
    static sb::Routine CheckUsername(ApiConnection api, std::string name, BoolCallback callback);

    // 20001. true when the server answered 200.
    static sb::Routine UnlockMarker(ApiConnection api, ApiRespons::DefaultParameters userLoginData,
                                    std::int32_t unlockedId, BoolCallback success);

    // 20004. `today` is the hub's day's progress as it stands when the upload starts
    // (before this run is added); it supplies "distance" and "sunbun". On 200 calls
    // back the area unlock state: 1 = the next area was just earned, 2 = already open
    // (always for area 2), other = not earned. No callback on any other code or an
    // area outside 0..2.
    static sb::Routine UploadScoreAfterRunning(ApiConnection api, ResultDataGame finaldata,
                                               ApiRespons::DefaultParameters logindata,
                                               DailyTask::MissionDetail today, IntCallback callbak);

    // GET of the version file: true when its text equals the application version exactly.
    static sb::Routine CheckVersion(ApiConnection api, BoolCallback callback);

    // GET of `url`, read as a sign-in reply whatever its status, then the leaderboard
    // step of SignIn. For test scenes that sign in without a platform account.
    static sb::Routine SignInDummy(ApiConnection api, LoginCallback parameters, std::string url);
};

}  // namespace game
