// The game server's form parsing and command handlers, through their public entry
// (GameApi::command and identitySignIn), on a real SQLite store. Input: a route byte
// (one of the commands, identity sign-in, or the form's own "cid"), a byte of
// credentials to add where the form has none (so the fuzzer gets past the checks
// into each handler), then a URL-encoded form body, parsed by the same library
// call as the server's. Whatever the form, the answer is a status with a JSON body,
// and never an internal error: the store is healthy, so a 500 is a handler fault.

#include "tests/fuzz/FuzzCheck.h"

#include <httplib.h>

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/data/ApiRespons.h"
#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "server/Database.h"
#include "server/GameApi.h"
#include "server/Store.h"

namespace {

using server::Form;

constexpr const char* kEmail = "fuzz@sunbun.local";
constexpr const char* kPassword = "fuzz-password";
constexpr const char* kApiKey = "fuzz-api-key";
constexpr const char* kAddress = "203.0.113.9";

const char* const kCommands[] = {"10001", "10002", "10003", "30004", "20001",
                                 "20004", "20007", "20008", "70002", "70003"};

int64_t g_now = 1767225600;  // moves one second per input: windows and days pass

struct Harness {
    sb::fuzz::ScratchFolder folder{"server"};
    server::ServerConfig config;
    std::unique_ptr<server::Database> db;
    std::unique_ptr<server::Store> store;
    std::unique_ptr<server::GameApi> api;
    // Issues the harness's own ID tokens: a handler of its own, so that the attempts
    // of fuzzed sign-ins never lock the harness out (and its renewals never count).
    std::unique_ptr<server::GameApi> issuer;
    std::string idToken;
    int64_t idTokenAt = 0;
    game::ApiRespons::DefaultParameters login;  // the user's credentials as last issued

    Harness() {
        config.dataDir = folder.path().string();
        config.apiKey = kApiKey;
        config.tokenSecret = "fuzz-token-secret-0123456789abcdef";
        config.passwordIterations = 1;
        config.clock = [] { return g_now; };
        auto opened = server::openSqlite((folder.path() / "sunbun.db").string());
        sb::fuzz::check(opened.ok(), "the store opens", opened ? std::string_view() : opened.error().message);
        db = std::move(*opened);
        store = std::make_unique<server::Store>(*db);
        sb::fuzz::check(store->migrate().ok(), "the schema is made");
        api = std::make_unique<server::GameApi>(config, *store);
        issuer = std::make_unique<server::GameApi>(config, *store);
        sb::fuzz::check(api->addAccount(kEmail, kPassword).ok(), "the account is made");
        renewIdToken();
        const server::Reply made = issuer->command(
            {{"cid", "10001"}, {"email", kEmail}, {"tokens", idToken}, {"name", "Fuzzy"}}, "127.0.0.1");
        sb::fuzz::check(made.status == 201, "the user registers", made.body);
        takeLogin(made.body);
    }

    void renewIdToken() {
        const server::Reply r = issuer->identitySignIn({{"email", kEmail}, {"password", kPassword}}, "127.0.0.1");
        sb::fuzz::check(r.status == 200, "the identity signs in", r.body);
        idToken = nlohmann::json::parse(r.body).at("id_token").get<std::string>();
        idTokenAt = g_now;
    }

    // A sign-in or registration answer issues a new access token: keep using the newest.
    void takeLogin(const std::string& body) {
        auto envelope = game::fromJson<game::ApiRespons::SignInUpRespons>(body);
        sb::fuzz::check(envelope.ok(), "a login answer is its envelope", body);
        auto text = game::EncodeData::DecodeBase64(envelope->data);
        sb::fuzz::check(text.ok(), "a login answer carries Base64", body);
        auto data = game::fromJson<game::ApiRespons::DefaultParameters>(*text);
        sb::fuzz::check(data.ok(), "a login answer carries the login data", *text);
        login = std::move(*data);
    }
};

}  // namespace

SB_FUZZ_TARGET {
    static sb::LogCapture quiet;  // refusals and registrations are logged
    static Harness h;
    quiet.clear();
    if (size < 2) return 0;
    ++g_now;
    if (g_now - h.idTokenAt > 1800) h.renewIdToken();

    Form form;
    httplib::Params fields;
    httplib::detail::parse_query_text(std::string(sb::fuzz::text(data + 2, size - 2)), fields);
    for (const auto& [key, value] : fields) form.emplace(key, value);  // the first value wins, as served

    const unsigned route = data[0] % 16;
    if (route < std::size(kCommands)) form["cid"] = kCommands[route];
    const uint8_t add = data[1];
    if (add & 1) form.emplace("user_key", h.login.user_key);
    if (add & 2) form.emplace("tokens", (add & 4) ? h.idToken : h.login.access_token);
    if (add & 8) form.emplace("id", std::to_string(h.login.id));
    if (add & 16) form.emplace("api_key", kApiKey);
    if (add & 32) form.emplace("email", kEmail);
    if (add & 64) form.emplace("password", kPassword);

    const bool identity = route == std::size(kCommands);
    const server::Reply reply = identity ? h.api->identitySignIn(form, kAddress) : h.api->command(form, kAddress);
    sb::fuzz::check(reply.status >= 200 && reply.status < 500, "an answer, never an internal error", reply.body);
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    sb::fuzz::check(body.is_object(), "every answer is a JSON object", reply.body);
    if (!identity && form["cid"] == "10003" && reply.status == 200) h.takeLogin(reply.body);
    return 0;
}
