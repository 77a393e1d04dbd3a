/*
 * Talks to the game server for accounts, card unlocks, run scores and the version check. Each
 * routine builds a form, waits for the reply, judges it by its HTTP status and only then reads the
 * body. Login replies go through one shared decoder that unwraps JSON, Base64 and JSON again, and
 * both sign-in paths then make a second request for the leaderboard. The connection passed in
 * supplies the web client, the address, the time-out and the version, and nothing is kept between
 * calls.
 */
#include "game/net/ApiData.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "game/net/SecretMask.h"

namespace game {

using ApiRespons::DefaultParameters;
using ApiRespons::DefaultRespons;
using ApiRespons::SignInUpRespons;

// The WebClient must have been added to the world before this call. Without stored settings the
// pointer is null, which users of it have to test.
ApiConnection ApiConnection::of(sb::World& world, ApiSettings settings) {
    sb::WebClient* web = world.subsystem<sb::WebClient>();
    assert(web && "the program adds the WebClient subsystem before the online client is used");
    return ApiConnection{*web, std::move(settings), world.hasSettings() ? &world.settings() : nullptr};
}

sb::Result<void> checkApiSettings(const ApiSettings& settings) {
    const std::string& url = settings.baseUrl;
    // A search limited to position 0 is a prefix test; it is case-sensitive, so a scheme in
    // capitals is refused.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        return sb::Error{"API settings: the base URL \"" + url +
                         "\" is not an http(s) address; set it to the game server's API address, "
                         "for example https://HOST/koruma/API/"};
    // The finite test is needed for NaN, which would pass the comparison with zero.
    if (!std::isfinite(settings.timeoutSeconds) || settings.timeoutSeconds <= 0)
        return sb::Error{"API settings: the request time-out must be a positive number of seconds (got " +
                         std::to_string(settings.timeoutSeconds) + "); leave it out for the default of 15"};
    return {};
}

// Keeps everything before the first slash after the host. With a five-letter scheme the separator
// is at 5 and the host starts at 8; a four-letter host then ends at 12, so the first 12 characters
// are kept. An address without a path is kept whole, since the search then gives npos.
std::string versionFileUrl(const ApiSettings& settings) {
    const std::string& url = settings.baseUrl;
    const size_t scheme = url.find("://");
    const size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t path = url.find('/', host);
    return url.substr(0, path) + "/koruma/version.txt";
}

// Three fields for UnlockMarker give a form of five: "cid" with 20001, the three in their given
// order, then the version. The fields come by value so that their strings can be moved.
sb::FormFields commandForm(ApiCommand cid, sb::FormFields fields, const ApiSettings& settings) {
    sb::FormFields form;
    form.reserve(fields.size() + 2);
    form.emplace_back("cid", std::to_string(static_cast<std::int32_t>(cid)));
    for (auto& f : fields) form.push_back(std::move(f));
    form.emplace_back("app_version", settings.appVersion);
    return form;
}

sb::Async<sb::WebResponse> postCommand(const ApiConnection& api, const sb::FormFields& form) {
    sb::WebRequestOptions options;
    options.timeoutSeconds = api.settings.timeoutSeconds;
    return api.web.post(api.settings.baseUrl, form, options);
}

// Since 0 is no HTTP status, a request without an answer falls into the same branch as an
// unexpected code. A reply's body may be read only after a status match or an ok() test, because a
// failed result holds no response.
long statusOf(const sb::Result<sb::WebResponse>& reply) { return reply.ok() ? reply->status : 0; }

namespace {

// Gives the GET requests the same time limit that postCommand sets for the posts.
sb::WebRequestOptions getOptions(const ApiConnection& api) {
    sb::WebRequestOptions options;
    options.timeoutSeconds = api.settings.timeoutSeconds;
    return options;
}

// The login data inside a sign-in or sign-up reply; none when the reply is not
// valid JSON, its data is not Base64 or the decoded text is not the login record.
std::optional<DefaultParameters> loginFromReply(std::string_view body) {
    auto envelope = fromJson<SignInUpRespons>(body, "SignInUpRespons");
    if (!envelope) return std::nullopt;
    // The envelope's data field is itself Base64 of a second JSON text, so each layer can fail on
    // its own and is tested before the next is opened.
    auto text = EncodeData::DecodeBase64(envelope->data);
    if (!text) return std::nullopt;
    auto login = fromJson<DefaultParameters>(*text, "DefaultParameters");
    if (!login) return std::nullopt;
    return std::move(*login);
}

// Asks 30004 for the leaderboard of `login` and completes with `login`, its
// leaderboard fields replaced by the reply's on 201 and left alone otherwise (also
// when the 201 reply cannot be read: the sign-in itself did succeed).
sb::Async<DefaultParameters> withLeaderboard(const ApiConnection& api, DefaultParameters login) {
    // The source is copied into the completion below, so it can still be completed after this
    // function has returned its async half.
    sb::AsyncSource<DefaultParameters> source;
    // The id has to be read here, before the login is moved into the completion.
    const sb::FormFields form =
        commandForm(ApiCommand::Leaderboard, {{"id", std::to_string(login.id)}}, api.settings);
    postCommand(api, form).then([source, login = std::move(login)](const sb::Result<sb::WebResponse>& reply) mutable {
        // This command answers 201 on success, not 200. Both leaderboard fields are replaced
        // together, and only once the reply has been parsed.
        if (statusOf(reply) == 201) {
            if (auto board = fromJson<DefaultRespons>(reply->body, "DefaultRespons")) {
                login.leaderboard = std::move(board->data.leaderboard);
                login.self_ranks = std::move(board->data.self_ranks);
            }
        }
        // Reached on every branch, so a failed leaderboard request still lets the waiting sign-in
        // go on. The lambda is mutable so that the login can be moved out.
        source.complete(std::move(login));
    });
    return source.async();
}

}  // namespace

sb::Routine ApiData::SignIn(ApiConnection api, std::string email, std::string g_token,
                            UserLookupCallback finalRespon) {
    const sb::FormFields form =
        commandForm(ApiCommand::SignIn, {{"email", email}, {"tokens", g_token}}, api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    const long status = statusOf(reply);
    // 403 is kept apart from the other codes because it alone says that the user is unknown; a
    // 500, or 0 for no answer, is reported as a failure.
    if (status != 200) {
        const bool noUser = status == 403;
        if (noUser)
            sb::Log::info("NO USER AVAILABLE!");
        else
            sb::Log::error("ERROR WITH API PLEASE CHECK ERROR! with code error " + std::to_string(status));
        if (finalRespon) finalRespon(noUser ? UserLookup::none() : UserLookup::failed());
        co_return;
    }
    std::optional<DefaultParameters> login = loginFromReply(reply->body);
    // A 200 whose body cannot be decoded ends here without calling back, so the caller must also
    // watch for the routine's end.
    if (!login) co_return;
    // The login is moved away here; from this point only the completed result may be used.
    const sb::Result<DefaultParameters> filled = co_await withLeaderboard(api, std::move(*login));
    if (filled && finalRespon) finalRespon(UserLookup::found(*filled));
}

sb::Routine ApiData::Signup(ApiConnection api, LoginCallback finalRespon, std::string email, std::string g_token,
                            std::string name) {
    const sb::FormFields form =
        commandForm(ApiCommand::Signup, {{"email", email}, {"tokens", g_token}, {"name", name}}, api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    // Success is 201 here, while SignIn expects 200. All other outcomes are folded into one empty
    // value, so the caller cannot tell a refusal from a time-out.
    if (statusOf(reply) != 201) {
        if (finalRespon) finalRespon(std::nullopt);
        co_return;
    }
    // The reply may repeat what was sent, so these values are handed to the masking step before
    // the text reaches the log.
    const std::string known[] = {email, g_token, api.settings.apiKey};
    sb::Log::info(maskSecrets(reply->body, known));
    std::optional<DefaultParameters> login = loginFromReply(reply->body);
    if (!login) co_return;
    if (finalRespon) finalRespon(std::move(*login));
}

sb::Routine ApiData::CheckUsername(ApiConnection api, std::string name, BoolCallback callback) {
    sb::Log::info("START CHECK USERNAME WITH NAME " + name);
    const sb::FormFields form = commandForm(ApiCommand::CheckUsername, {{"name", name}}, api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    const long status = statusOf(reply);
    if (!callback) co_return;
    // Only the two codes that answer the question call back. A 500, or 0 after a time-out, matches
    // neither branch, so the name is reported neither free nor taken.
    if (status == 200)
        callback(true);
    else if (status == 422)
        callback(false);
}

sb::Routine ApiData::UnlockMarker(ApiConnection api, DefaultParameters userLoginData, std::int32_t unlockedId,
                                  BoolCallback success) {
    sb::Log::info("START UNLOCK MARKER! with ID = " + std::to_string(unlockedId));
    const sb::FormFields form = commandForm(ApiCommand::UnlockMarker,
                                            {{"marker_id", std::to_string(unlockedId)},
                                             {"user_key", userLoginData.user_key},
                                             {"tokens", userLoginData.access_token}},
                                            api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    const std::string known[] = {userLoginData.user_key, userLoginData.access_token, api.settings.apiKey};
    // The body is read only when a reply came; after a failed request an empty view is logged
    // instead.
    sb::Log::info("DETAIL " + maskSecrets(reply.ok() ? std::string_view(reply->body) : std::string_view(), known));
    // Unlike CheckUsername, this reports every outcome: a time-out has status 0 and so gives
    // false.
    if (success) success(statusOf(reply) == 200);
}

sb::Routine ApiData::UploadScoreAfterRunning(ApiConnection api, ResultDataGame finaldata,
                                             DefaultParameters logindata, DailyTask::MissionDetail today,
                                             IntCallback callbak) {
    // The day's snack count is the first element of its list, and an empty list counts as 0.
    const std::int32_t daySunbun = today.totalSunbun.empty() ? 0 : today.totalSunbun[0];
    // The form mixes two sources: distance and "sunbun" come from the day's progress, while gold,
    // score, character and area come from the finished run.
    const sb::FormFields form = commandForm(ApiCommand::UploadScore,
                                            {{"char_id", std::to_string(finaldata.characterId)},
                                             {"area_id", std::to_string(finaldata.areaid)},
                                             {"distance", std::to_string(today.totalDistanceRun)},
                                             {"sunbun", std::to_string(daySunbun)},
                                             {"gold_sunbun", std::to_string(finaldata.totalGoldSunbun)},
                                             {"score", std::to_string(finaldata.totalScore)},
                                             {"user_key", logindata.user_key},
                                             {"tokens", logindata.access_token}},
                                            api.settings);
    const sb::Result<sb::WebResponse> reply = co_await postCommand(api, form);
    if (statusOf(reply) != 200) co_return;
    auto answer = fromJson<DefaultRespons>(reply->body, "DefaultRespons");
    if (!answer || !callbak) co_return;
    // The unlock state belongs to the area after the one played: a run in area 0 reads area1, and
    // a run in area 1 reads area2.
    switch (finaldata.areaid) {
        case 0: callbak(answer->data.area1); break;
        case 1: callbak(answer->data.area2); break;
        case 2: callbak(2); break;  // the last area has no next one: always "already open"
        default: break;
    }
}

sb::Routine ApiData::CheckVersion(ApiConnection api, BoolCallback callback) {
    const sb::Result<sb::WebResponse> reply = co_await api.web.get(versionFileUrl(api.settings), getOptions(api));
    // The status is not looked at; an error page simply fails the comparison. The match is exact,
    // so even a trailing line break in the file gives false.
    if (callback) callback(reply.ok() && reply->body == api.settings.appVersion);
}

sb::Routine ApiData::SignInDummy(ApiConnection api, LoginCallback parameters, std::string url) {
    const sb::Result<sb::WebResponse> reply = co_await api.web.get(url, getOptions(api));
    std::optional<DefaultParameters> login = loginFromReply(reply.ok() ? std::string_view(reply->body) : "");
    if (!login) co_return;
    const sb::Result<DefaultParameters> filled = co_await withLeaderboard(api, std::move(*login));
    // The callback gets a value only after both steps; unlike SignIn, a failure is not reported
    // through it.
    if (filled && parameters) parameters(*filled);
}

}  // namespace game
