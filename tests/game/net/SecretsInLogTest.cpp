// No secret reaches the log: every operation, against replies that echo the secrets
// back in every form a server might (plain fields, Base64 of JSON, error pages, cut-off
// texts), on success and failure paths.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"
#include "tests/game/net/NetTestSupport.h"

namespace game::test {
namespace {

using ApiRespons::DefaultParameters;

// Runs the network operations against a server whose replies contain the user's secrets, then
// searches the captured log for them. The constants here feed the requests, the scripted replies
// and the search list alike, so the value sent, the value echoed and the value looked for agree.
// Each test first scripts the replies, then calls runEverything, then expectNoSecretLogged. The
// search covers the raw log lines and whatever their Base64 runs decode to.
constexpr const char* kLogEmail = "sari.dewi@example.org";
constexpr const char* kLogGToken = "eyJhbGciOiJSUzI1NiJ9.gtoken-payload.sig";
constexpr const char* kLogUserKey = "uk-0c9b8a7f6e5d";
constexpr const char* kAccessToken = "at-1a2b3c4d5e6f7a8b";

// The decoded text of every run of Base64 characters in `line` (as far as it reads
// as whole groups), so secrets hidden in Base64 are seen too.
std::vector<std::string> base64Runs(const std::string& line) {
    // The cast is needed because std::isalnum is undefined for negative char values. The padding
    // sign = is left out, so it ends a run.
    auto inAlphabet = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; };
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
        size_t j = i;
        while (j < line.size() && inAlphabet(line[j])) ++j;
        // Rounds down to whole groups of four: a run of 11 characters is decoded as its first 8.
        // This way a cut-off run is still read as far as possible.
        const size_t len = (j - i) - (j - i) % 4;
        // A length below 8 is 0 or 4 here and gives at most 3 bytes, too few to hold any of the
        // constants above.
        if (len >= 8)
            if (auto text = EncodeData::DecodeBase64(std::string_view(line).substr(i, len))) out.push_back(*text);
        // When no run starts at i, j equals i, and without the single step the loop would not end.
        i = j == i ? i + 1 : j;
    }
    return out;
}

class SecretsInLogTest : public NetFixture {
protected:
    DefaultParameters user() const {
        DefaultParameters p;
        p.name = "Sari";
        p.user_key = kLogUserKey;
        p.access_token = kAccessToken;
        p.id = 77;
        return p;
    }
    // What the log is searched for. A secret newly put into a request or reply must be added here
    // as well, or its leak goes unnoticed.
    std::vector<std::string> secrets() const {
        return {settings.apiKey, kLogEmail, kLogGToken, kLogUserKey, kAccessToken};
    }
    // The login data as Base64, also with the secrets the client sent echoed inside.
    std::string loginBase64() const {
        std::string json = toJson(user());
        // Inserting before the last character keeps the closing brace at the end, so the result is
        // still valid JSON. The leading comma relies on toJson having written at least one field.
        json.insert(json.size() - 1, q(",'email':'") + kLogEmail + q("','tokens':'") + kLogGToken + q("'"));
        return EncodeData::EncodeBase64(json);
    }
    // The requests carry the secrets too, so a log line that quotes a request is checked just like
    // one that quotes a reply.
    void runEverything() {
        const DefaultParameters u = user();
        ResultDataGame played;
        PlayerData record(0);
        run(ApiData::SignIn(api(), kLogEmail, kLogGToken, nullptr));
        run(ApiData::Signup(api(), nullptr, kLogEmail, kLogGToken, "Sari"));
        run(ApiData::CheckUsername(api(), "Sari", nullptr));
        run(ApiData::UnlockMarker(api(), u, 150, nullptr));
        run(ApiData::UploadScoreAfterRunning(api(), played, u, {}, nullptr));
        run(ApiData::CheckVersion(api(), nullptr));
        run(ApiData::SignInDummy(api(), nullptr, server.url("/dummy")));
        run(NewSaveLoadData::CheckSaveFileOnline(api(), nullptr, kLogUserKey, 77));
        run(NewSaveLoadData::CreateNewDefaultSaveFile(api(), nullptr, kLogUserKey, 77));
        run(NewSaveLoadData::SaveFileOnline(api(), record, kLogUserKey, 77, nullptr));
        run(NewSaveLoadData::SaveDailyDataOnline(api(), {}, u, nullptr));
        run(NewSaveLoadData::LoadDataDailyOnline(api(), u, nullptr));
    }
    void expectNoSecretLogged() {
        // With an empty log the loops below would check nothing and the test would pass.
        ASSERT_FALSE(log.texts().empty());
        for (const std::string& line : log.texts()) {
            for (const std::string& secret : secrets()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
            for (const std::string& decoded : base64Runs(line))
                for (const std::string& secret : secrets())
                    EXPECT_EQ(decoded.find(secret), std::string::npos) << line;
        }
    }
};

TEST_F(SecretsInLogTest, RepliesThatEchoSecretsAreLoggedMasked) {
    // The secrets are in Base64 here, so a masker that looked at the outer field names alone would
    // miss them.
    const std::string login = q("{'code':201,'data':'") + loginBase64() + q("'}");
    // The access token is echoed under the name tokens, where the client's own Google token would
    // be expected to stand.
    const std::string echo = q("{'code':200,'email':'") + kLogEmail + q("','tokens':'") + kAccessToken +
                             q("','user_key':'") + kLogUserKey + q("','api_key':'") + settings.apiKey + q("'}");
    std::string day = toJson(DailyTask::MissionDetail{});
    day.insert(day.size() - 1, q(",'user_key':'") + kLogUserKey + q("'"));
    // One reply mixes both forms: a plain access_token next to Base64 that has a user_key inside.
    const std::string daily = q("{'code':201,'access_token':'") + kAccessToken + q("','data':'") +
                              EncodeData::EncodeBase64(day) + q("'}");
    // The API key is hidden two levels down, in the Base64 of save_data within data.
    std::string save = toJson(PlayerData(0));
    save.insert(save.size() - 1, q(",'api_key':'") + settings.apiKey + q("'"));

    server.reply(10003, 200, login);
    server.reply(30004, 201, echo);
    server.reply(10001, 201, login);
    server.reply(10002, 200, echo);
    server.reply(20001, 200, echo);
    server.reply(20004, 200, echo);
    server.reply(20007, 201, daily);
    server.reply(20008, 201, echo);
    server.reply(70002, 200, echo);
    server.reply(70003, 200, q("{'code':200,'data':{'save_data':'") + EncodeData::EncodeBase64(save) + q("'}}"));
    // The body is the bare key with no field name around it, so it can be recognised by its value
    // but not by a name.
    server.replyGet("/koruma/version.txt", 200, settings.apiKey);
    server.replyGet("/dummy", 200, login);
    runEverything();
    expectNoSecretLogged();
}

TEST_F(SecretsInLogTest, ErrorPagesAndCutOffRepliesAreLoggedMasked) {
    // In an HTML page the secrets follow names with an equals sign, not JSON fields, so masking by
    // JSON key does not apply.
    const std::string page = std::string("<html>rejected key=") + settings.apiKey + " tokens=" + kAccessToken +
                             " user=" + kLogUserKey + " mail=" + kLogEmail + "</html>";
    // 90 characters are 22 whole groups and two over, and the closing quote and brace are missing
    // as well. Neither the Base64 nor the JSON around it is complete.
    const std::string cut = q("{'code':201,'data':'") + loginBase64().substr(0, 90);
    for (int cid : {10003, 30004, 10002, 20004, 20008, 70002, 70003}) server.reply(cid, 500, page);
    // The cut-off text comes with status 201, so it is the success path that meets a reply it
    // cannot parse. The error pages cover the failure path with status 500.
    server.reply(10001, 201, cut);
    server.reply(20001, 500, page);
    server.reply(20007, 201, cut);
    server.replyGet("/koruma/version.txt", 500, page);
    server.replyGet("/dummy", 500, page);
    runEverything();
    expectNoSecretLogged();
}

}  // namespace
}  // namespace game::test
