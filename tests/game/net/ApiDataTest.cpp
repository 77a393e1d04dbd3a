// ApiData against a canned game server on 127.0.0.1.

#include "game/net/ApiData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "game/net/NewSaveLoadData.h"
#include "tests/game/net/NetTestSupport.h"

namespace game::test {
namespace {

using ApiRespons::DefaultParameters;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr const char* kEmail = "budi.santoso@example.org";
constexpr const char* kGToken = "gtok-91ab3f55e0c2";

// Leaderboard and self_ranks are left unset, so if a test finds them filled after a login, the
// values came from the 30004 reply. The id 42 is the one that later forms must carry.
DefaultParameters signedInUser() {
    DefaultParameters p;
    p.name = "Budi";
    p.user_key = "uk-5f3a9c17d2";
    p.access_token = "at-77c1e0d2b9";
    p.id = 42;
    p.DailyTask = {3, 7, 12, 30};
    p.FinishedDaily = {false, true, false, false};
    return p;
}

// {"code":C,"data":"<Base64 of the login data's JSON>"}, as 10001/10003 answer.
std::string loginReply(int code, const DefaultParameters& p) {
    // The login record is serialised to JSON and then Base64 encoded, so a reader has to parse
    // twice with a decode in between. The code goes into the body only; the HTTP status is passed
    // separately to server.reply.
    return q("{'code':") + std::to_string(code) + q(",'data':'") + EncodeData::EncodeBase64(toJson(p)) + q("'}");
}

// The second row has the id and name of signedInUser(), and self_ranks repeats that row, so rank 2
// in a login shows that this reply was used.
const std::string kLeaderboardReply =
    q("{'code':201,'data':{'leaderboard':[{'id':7,'name':'Sari','game_total':9100,'ranks':1},"
      "{'id':42,'name':'Budi','game_total':800,'ranks':2}],'self_ranks':{'id':42,'name':'Budi','game_total':800,"
      "'ranks':2}}}");

class ApiDataTest : public NetFixture {};

// ---------------------------------------------------------------- the forms

struct FormCase {
    const char* name;
    int cid;
    // Kept as a function so that nothing is sent while the table is built. The loop starts each
    // command only after it has counted the earlier posts.
    std::function<sb::Routine(ApiConnection)> start;
    sb::FormFields expected;
};

TEST_F(ApiDataTest, EveryCommandSendsItsFieldsInOrderWithCidFirstAndVersionLast) {
    const DefaultParameters user = signedInUser();
    ResultDataGame played;
    played.areaid = 1;
    played.characterId = 3;
    played.totalGoldSunbun = 4;
    played.totalScore = 2187;
    played.totalSunbun = 55;
    DailyTask::MissionDetail today;
    today.totalDistanceRun = 613;
    // The run's own total is 55 and the day's list starts with 91. The expected form holds "91"
    // and "613", so sunbun and distance come from the day's detail, while score and gold_sunbun
    // come from the run.
    today.totalSunbun = {91, 6};
    PlayerData record(0);
    DailyTask::MissionDetail daily;
    daily.usedGaget = 2;
    // Among these commands only the two save file ones, 70002 and 70003, send this key, and
    // neither of them sends the access token.
    const std::string key = settings.apiKey;

    // SignIn's own post is seen with a 403 (no 30004 follows); 30004 is seen after a 200.
    server.reply(10003, 403, "");
    // Some of the lambdas capture the locals above by reference, which holds because the routines
    // are run inside this same test. All callbacks are null, so each command must also work
    // without one.
    const std::vector<FormCase> cases = {
        {"SignIn", 10003,
         [](ApiConnection a) { return ApiData::SignIn(a, kEmail, kGToken, nullptr); },
         {{"cid", "10003"}, {"email", kEmail}, {"tokens", kGToken}, {"app_version", "1.4.2"}}},
        {"Signup", 10001,
         [](ApiConnection a) { return ApiData::Signup(a, nullptr, kEmail, kGToken, "Budi Santoso"); },
         {{"cid", "10001"}, {"email", kEmail}, {"tokens", kGToken}, {"name", "Budi Santoso"}, {"app_version", "1.4.2"}}},
        {"CheckUsername", 10002,
         [](ApiConnection a) { return ApiData::CheckUsername(a, "Budi Santoso", nullptr); },
         {{"cid", "10002"}, {"name", "Budi Santoso"}, {"app_version", "1.4.2"}}},
        {"UnlockMarker", 20001,
         [&](ApiConnection a) { return ApiData::UnlockMarker(a, user, 131, nullptr); },
         {{"cid", "20001"}, {"marker_id", "131"}, {"user_key", user.user_key}, {"tokens", user.access_token},
          {"app_version", "1.4.2"}}},
        {"UploadScoreAfterRunning", 20004,
         [&](ApiConnection a) { return ApiData::UploadScoreAfterRunning(a, played, user, today, nullptr); },
         {{"cid", "20004"}, {"char_id", "3"}, {"area_id", "1"}, {"distance", "613"}, {"sunbun", "91"},
          {"gold_sunbun", "4"}, {"score", "2187"}, {"user_key", user.user_key}, {"tokens", user.access_token},
          {"app_version", "1.4.2"}}},
        {"LoadDataDailyOnline", 20007,
         [&](ApiConnection a) { return NewSaveLoadData::LoadDataDailyOnline(a, user, nullptr); },
         {{"cid", "20007"}, {"tokens", user.access_token}, {"user_key", user.user_key}, {"app_version", "1.4.2"}}},
        {"SaveDailyDataOnline", 20008,
         [&](ApiConnection a) { return NewSaveLoadData::SaveDailyDataOnline(a, daily, user, nullptr); },
         {{"cid", "20008"}, {"tokens", user.access_token}, {"user_key", user.user_key},
          {"data", EncodeData::EncodeBase64(toJson(daily))}, {"app_version", "1.4.2"}}},
        {"SaveFileOnline", 70002,
         [&](ApiConnection a) { return NewSaveLoadData::SaveFileOnline(a, record, user.user_key, user.id, nullptr); },
         {{"cid", "70002"}, {"id", "42"}, {"user_key", user.user_key},
          {"save_data", EncodeData::EncodeBase64(toJson(record))}, {"api_key", key}, {"app_version", "1.4.2"}}},
        {"CheckSaveFileOnline", 70003,
         [&](ApiConnection a) { return NewSaveLoadData::CheckSaveFileOnline(a, nullptr, user.user_key, user.id); },
         {{"cid", "70003"}, {"id", "42"}, {"user_key", user.user_key}, {"api_key", key}, {"app_version", "1.4.2"}}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the posts it has received, so the count is compared before and after:
        // exactly one new post per command, neither none nor a repeat.
        const size_t before = server.posts(c.cid).size();
        run(c.start(api()));
        auto posts = server.posts(c.cid);
        ASSERT_EQ(posts.size(), before + 1);
        EXPECT_EQ(posts.back().path, kApiPath);
        // The whole form is compared, so a missing, additional or changed field fails the case.
        EXPECT_EQ(posts.back().fields, c.expected);
    }
}

TEST_F(ApiDataTest, LeaderboardStepSendsTheSignedInUsersId) {
    server.reply(10003, 200, loginReply(200, signedInUser()));
    server.reply(30004, 201, kLeaderboardReply);
    // SignIn is given only the email and the token, so the "42" in the second form can only come
    // from the record decoded out of the first reply.
    run(ApiData::SignIn(api(), kEmail, kGToken, nullptr));
    auto posts = server.posts(30004);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].fields, (sb::FormFields{{"cid", "30004"}, {"id", "42"}, {"app_version", "1.4.2"}}));
}

// ---------------------------------------------------------------- SignIn

struct SignInOutcome {
    // Counting the calls separates "called with no record" from "never called", since login is
    // empty in both cases. The callbacks capture this object's address, so it must stay in place
    // until the run has ended. callback() fits SignInDummy and Signup, while lookup() fits SignIn,
    // which also reports an outcome.
    int calls = 0;
    std::optional<DefaultParameters> login;
    std::optional<ApiData::UserLookup::Outcome> outcome;  // SignIn's
    ApiData::LoginCallback callback() {
        return [this](std::optional<DefaultParameters> p) {
            ++calls;
            login = std::move(p);
        };
    }
    ApiData::UserLookupCallback lookup() {
        return [this](ApiData::UserLookup found) {
            ++calls;
            outcome = found.outcome;
            login = std::move(found.record);
        };
    }
};

TEST_F(ApiDataTest, SignInFillsTheLeaderboardFromA201) {
    server.reply(10003, 200, loginReply(200, signedInUser()));
    // The leaderboard step succeeds with 201, whereas the sign-in before it succeeds with 200. The
    // two must not be swapped: the next test sends this same body with a 200 and expects it to be
    // ignored.
    server.reply(30004, 201, kLeaderboardReply);
    SignInOutcome out;
    run(ApiData::SignIn(api(), kEmail, kGToken, out.lookup()));
    ASSERT_EQ(out.calls, 1);
    ASSERT_TRUE(out.login);
    EXPECT_EQ(out.login->user_key, "uk-5f3a9c17d2");
    EXPECT_EQ(out.login->DailyTask, (std::vector<std::int32_t>{3, 7, 12, 30}));
    ASSERT_EQ(out.login->leaderboard.size(), 2u);
    EXPECT_EQ(out.login->leaderboard[0].name, "Sari");
    EXPECT_EQ(out.login->leaderboard[0].game_total, 9100);
    EXPECT_EQ(out.login->self_ranks.ranks, 2);
}

TEST_F(ApiDataTest, SignInKeepsTheFirstRepliesLeaderboardWhenTheLeaderboardFails) {
    DefaultParameters user = signedInUser();
    user.self_ranks.ranks = 17;  // what the first reply said
    server.reply(10003, 200, loginReply(200, user));
    // Three ways to fail: an error status, a complete leaderboard under the wrong status 200, and
    // the right status with JSON that breaks off. None of them may cost the user the login, so the
    // callback still comes once with the record of the first reply.
    for (auto [status, body] : {std::pair{500, std::string("{}")}, std::pair{200, kLeaderboardReply},
                                std::pair{201, std::string("{'code':201,")}}) {
        SCOPED_TRACE(status);
        server.reply(30004, status, body);
        SignInOutcome out;
        run(ApiData::SignIn(api(), kEmail, kGToken, out.lookup()));
        ASSERT_EQ(out.calls, 1);
        ASSERT_TRUE(out.login);
        EXPECT_EQ(out.login->user_key, user.user_key);
        EXPECT_THAT(out.login->leaderboard, IsEmpty());
        EXPECT_EQ(out.login->self_ranks.ranks, 17);
    }
}

TEST_F(ApiDataTest, SignInForAnUnknownUserLogsAndReportsNoneWithoutAskingForTheLeaderboard) {
    server.reply(10003, 403, q("{'code':403,'data':''}"));
    SignInOutcome out;
    run(ApiData::SignIn(api(), kEmail, kGToken, out.lookup()));
    EXPECT_EQ(out.calls, 1);
    // A missing user is a definite answer, so the callback is called with NoRecord instead of
    // being left out. Without a record there is no id to put into the leaderboard form, so 30004
    // is not sent.
    EXPECT_EQ(out.outcome, ApiData::UserLookup::Outcome::NoRecord);
    EXPECT_FALSE(out.login);
    EXPECT_TRUE(log.contains("NO USER AVAILABLE!"));
    EXPECT_THAT(server.posts(30004), IsEmpty());
}

// A busy or failing server is not "no such user": only a 403 may lead to registration.
TEST_F(ApiDataTest, SignInFailuresReportAFailureAndLogTheCode) {
    struct Case {
        const char* name;
        int status;
        bool hold;
        const char* line;
    };
    // Shortened so that the held request, which gets no answer, ends quickly. It is then reported
    // with code 0.
    settings.timeoutSeconds = 0.3;
    for (const Case& c : {Case{"server error", 500, false, "ERROR WITH API PLEASE CHECK ERROR! with code error 500"},
                          Case{"created instead of ok", 201, false,
                               "ERROR WITH API PLEASE CHECK ERROR! with code error 201"},
                          Case{"too many attempts", 429, false, "ERROR WITH API PLEASE CHECK ERROR! with code error 429"},
                          Case{"no answer in time", 0, true, "ERROR WITH API PLEASE CHECK ERROR! with code error 0"}}) {
        SCOPED_TRACE(c.name);
        // The answered cases all carry a complete login record, so only the status can make them
        // fail. A 201 counts as a failure here although Signup takes it as success.
        if (c.hold)
            server.hold(10003);
        else
            server.reply(10003, c.status, loginReply(c.status, signedInUser()));
        // Cleared for each case so that a line logged by an earlier one cannot satisfy the check
        // below.
        log.clear();
        SignInOutcome out;
        run(ApiData::SignIn(api(), kEmail, kGToken, out.lookup()));
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.outcome, ApiData::UserLookup::Outcome::Failed);
        EXPECT_FALSE(out.login);
        EXPECT_TRUE(log.contains(c.line));
    }
    // One check after the loop covers all four cases, because the server keeps its posts.
    EXPECT_THAT(server.posts(30004), IsEmpty());
}

TEST_F(ApiDataTest, UnreadableSignInRepliesEndWithoutCallback) {
    // The '*' is not part of the Base64 alphabet, so this body is valid outside but its data
    // cannot be decoded.
    const std::string badBase64 = q("{'code':200,'data':'eyJuYW1lIjoi*mFkaSJ9'}");
    const std::string notLogin = q("{'code':200,'data':'") + EncodeData::EncodeBase64("not json") + q("'}");
    // Here every layer decodes, but the id is text where the record needs a number.
    const std::string wrongType = q("{'code':200,'data':'") + EncodeData::EncodeBase64(q("{'id':'forty-two'}")) + q("'}");
    // The bodies fail at successive steps: the outer JSON (twice), the Base64, the inner JSON and
    // finally a field's type.
    for (const std::string& body : {std::string("<html>busy</html>"), std::string("{'code':200"), badBase64, notLogin,
                                    wrongType}) {
        SCOPED_TRACE(body);
        server.reply(10003, 200, body);
        SignInOutcome out;
        run(ApiData::SignIn(api(), kEmail, kGToken, out.lookup()));
        // A wrong status calls back with Failed, but an unreadable 200 calls nothing back. A
        // caller therefore cannot rely on the callback alone to learn that SignIn has ended.
        EXPECT_EQ(out.calls, 0);
    }
    EXPECT_THAT(server.posts(30004), IsEmpty());
}

TEST_F(ApiDataTest, SignInDummyReadsTheAddressWhateverItsStatusThenAsksForTheLeaderboard) {
    // The record is read from the body even under a 404; unlike SignIn, the status of this first
    // request is not judged. The leaderboard step that follows is the usual one.
    server.replyGet("/dummy/user.json", 404, loginReply(200, signedInUser()));
    server.reply(30004, 201, kLeaderboardReply);
    SignInOutcome out;
    run(ApiData::SignInDummy(api(), out.callback(), server.url("/dummy/user.json")));
    ASSERT_EQ(out.calls, 1);
    ASSERT_TRUE(out.login);
    EXPECT_EQ(out.login->id, 42);
    EXPECT_EQ(out.login->leaderboard.size(), 2u);
    ASSERT_EQ(server.posts(30004).size(), 1u);

    // No answer at all: nothing to read, so no callback (and the routine still ends).
    settings.timeoutSeconds = 0.3;
    // A second address is used so that the reply set for user.json cannot answer this request.
    server.holdGet("/dummy/slow.json");
    SignInOutcome none;
    run(ApiData::SignInDummy(api(), none.callback(), server.url("/dummy/slow.json")));
    EXPECT_EQ(none.calls, 0);
}

// ---------------------------------------------------------------- Signup

TEST_F(ApiDataTest, SignupReturnsTheNewUserOn201AndNoneOtherwise) {
    // Signup succeeds only with 201, the reverse of SignIn. The 200 in the loop below carries a
    // complete record and must still be reported as none.
    server.reply(10001, 201, loginReply(201, signedInUser()));
    SignInOutcome created;
    run(ApiData::Signup(api(), created.callback(), kEmail, kGToken, "Budi"));
    ASSERT_EQ(created.calls, 1);
    ASSERT_TRUE(created.login);
    EXPECT_EQ(created.login->access_token, "at-77c1e0d2b9");
    EXPECT_EQ(created.login->FinishedDaily, (std::vector<bool>{false, true, false, false}));

    settings.timeoutSeconds = 0.3;
    for (int status : {200, 422, 500, 0}) {
        SCOPED_TRACE(status);
        if (status == 0)
            server.hold(10001);
        else
            server.reply(10001, status, loginReply(status, signedInUser()));
        SignInOutcome out;
        run(ApiData::Signup(api(), out.callback(), kEmail, kGToken, "Budi"));
        // Each failed status, and the time-out written as 0, still gives exactly one call, with an
        // empty record.
        EXPECT_EQ(out.calls, 1);
        EXPECT_FALSE(out.login);
    }
}

TEST_F(ApiDataTest, SignupLogsTheReplyWithItsSecretsMasked) {
    const std::string reply = loginReply(201, signedInUser());
    server.reply(10001, 201, reply);
    // The callback is null here, so the reply has to be logged whether or not anyone listens.
    run(ApiData::Signup(api(), nullptr, kEmail, kGToken, "Budi"));
    // Exactly one line may hold the reply. A second, unmasked copy elsewhere in the log would
    // raise the count and fail the test.
    auto lines = logLinesWith("\"code\":201");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0], reply);
    // The logged reply still carries the login data, with the secret values masked.
    auto logged = fromJson<ApiRespons::SignInUpRespons>(lines[0]);
    ASSERT_TRUE(logged);
    // The secrets sit inside the Base64 data, so masking has to decode, change and encode that
    // part again. Looking only at the outer text would not show whether it was done.
    auto inner = fromJson<DefaultParameters>(*EncodeData::DecodeBase64(logged->data));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, "Budi");
    EXPECT_EQ(inner->id, 42);
    EXPECT_EQ(inner->user_key, "***");
    EXPECT_EQ(inner->access_token, "***");
}

TEST_F(ApiDataTest, SignupWithAnUnreadableReplyEndsWithoutCallback) {
    // '%' is outside the Base64 alphabet, so the data cannot be decoded although the status is
    // right. This ends silently, unlike a wrong status, which calls back with none.
    server.reply(10001, 201, q("{'code':201,'data':'%%%%'}"));
    SignInOutcome out;
    run(ApiData::Signup(api(), out.callback(), kEmail, kGToken, "Budi"));
    EXPECT_EQ(out.calls, 0);
}

// ---------------------------------------------------------------- CheckUsername

TEST_F(ApiDataTest, CheckUsernameAnswersFreeTakenOrNothing) {
    struct Case {
        int status;  // 0: no answer in time
        // Empty means the callback must not be called at all, which is different from false, the
        // answer for a taken name.
        std::optional<bool> expected;
    };
    settings.timeoutSeconds = 0.3;
    // 200 means free and 422 means taken. Everything else leaves the question open, even a 201, so
    // an outage is not shown to the player as a taken name.
    for (const Case& c : {Case{200, true}, Case{422, false}, Case{500, std::nullopt}, Case{201, std::nullopt},
                          Case{0, std::nullopt}}) {
        SCOPED_TRACE(c.status);
        if (c.status == 0)
            server.hold(10002);
        else
            server.reply(10002, c.status, "{}");
        // Collecting the answers in a vector checks the number of calls as well as the value: a
        // second call would fail ElementsAre.
        std::vector<bool> answers;
        run(ApiData::CheckUsername(api(), "Budi", [&](bool free) { answers.push_back(free); }));
        if (c.expected)
            EXPECT_THAT(answers, ElementsAre(*c.expected));
        else
            EXPECT_THAT(answers, IsEmpty());
    }
    // The log is not cleared between the cases, so five means one line per case, including the one
    // that got no answer.
    EXPECT_EQ(log.count("START CHECK USERNAME WITH NAME Budi"), 5u);
}

// ---------------------------------------------------------------- UnlockMarker

TEST_F(ApiDataTest, UnlockMarkerLogsTheReplyAndReportsWhetherTheServerAnswered200) {
    struct Case {
        int status;  // 0: no answer in time
        // A plain bool is enough because this command calls back in every case, including the
        // time-out. Only a 200 gives true; 201 and 409 give false.
        bool expected;
    };
    settings.timeoutSeconds = 0.3;
    for (const Case& c : {Case{200, true}, Case{201, false}, Case{409, false}, Case{0, false}}) {
        SCOPED_TRACE(c.status);
        const std::string body = q("{'code':") + std::to_string(c.status) + q(",'message':'marker ok'}");
        if (c.status == 0)
            server.hold(20001);
        else
            server.reply(20001, c.status, body);
        // Needed for the last case, which looks only for "DETAIL " with nothing after it. The line
        // of any earlier case would match that too.
        log.clear();
        std::vector<bool> answers;
        run(ApiData::UnlockMarker(api(), signedInUser(), 131, [&](bool ok) { answers.push_back(ok); }));
        EXPECT_THAT(answers, ElementsAre(c.expected));
        EXPECT_TRUE(log.contains("START UNLOCK MARKER! with ID = 131"));
        EXPECT_TRUE(log.contains(c.status == 0 ? std::string("DETAIL ") : "DETAIL " + body));
    }
}

// ---------------------------------------------------------------- UploadScoreAfterRunning

TEST_F(ApiDataTest, UploadReportsTheAreaStateOfTheRunsArea) {
    struct Case {
        std::int32_t area;
        const char* reply;
        std::optional<std::int32_t> expected;
    };
    // The answer is the state of the area after the one just run: area 0 reads area1 and area 1
    // reads area2. For area 1 with area1 = 1 and area2 = 2 the answer is 2. Most rows give the two
    // fields different values, so reading the wrong one shows. An area outside 0 to 2 or an
    // unreadable body gives no call.
    const Case cases[] = {
        {0, "{'code':200,'data':{'area1':1,'area2':0}}", 1},
        {0, "{'code':200,'data':{'area1':0,'area2':1}}", 0},
        {1, "{'code':200,'data':{'area1':1,'area2':2}}", 2},
        {1, "{'code':200,'data':{'area1':2,'area2':0}}", 0},
        {2, "{'code':200,'data':{'area1':0,'area2':0}}", 2},  // the last area is always "already open"
        {3, "{'code':200,'data':{'area1':1,'area2':1}}", std::nullopt},
        {-1, "{'code':200,'data':{'area1':1,'area2':1}}", std::nullopt},
        {0, "{'code':200,'data':", std::nullopt},  // not JSON
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " " + c.reply);
        server.reply(20004, 200, q(c.reply));
        ResultDataGame played;
        played.areaid = c.area;
        std::vector<std::int32_t> answers;
        run(ApiData::UploadScoreAfterRunning(api(), played, signedInUser(), {},
                                                   [&](std::int32_t r) { answers.push_back(r); }));
        if (c.expected)
            EXPECT_THAT(answers, ElementsAre(*c.expected));
        else
            EXPECT_THAT(answers, IsEmpty());
    }
}

TEST_F(ApiDataTest, UploadWithoutA200CallsNothingBack) {
    settings.timeoutSeconds = 0.3;
    // The body says code 200 each time, so these cases show that the HTTP status decides and not
    // the code inside the JSON.
    for (int status : {201, 403, 500, 0}) {
        SCOPED_TRACE(status);
        if (status == 0)
            server.hold(20004);
        else
            server.reply(20004, status, q("{'code':200,'data':{'area1':1,'area2':1}}"));
        ResultDataGame played;
        std::vector<std::int32_t> answers;
        run(ApiData::UploadScoreAfterRunning(api(), played, signedInUser(), {},
                                                   [&](std::int32_t r) { answers.push_back(r); }));
        EXPECT_THAT(answers, IsEmpty());
    }
}

TEST_F(ApiDataTest, FirstUploadOfTheDaySendsZeroDistanceAndSnacks) {
    server.reply(20004, 200, q("{'code':200,'data':{'area1':0,'area2':0}}"));
    ResultDataGame played;
    // The run has its own totals, 40 and 512.5, but the form takes both fields from the day's
    // detail. A detail with nothing recorded yet must therefore give "0" for each, not the run's
    // values and not a failure.
    played.totalSunbun = 40;
    played.totalDistance = 512.5f;
    run(ApiData::UploadScoreAfterRunning(api(), played, signedInUser(), DailyTask::MissionDetail{}, nullptr));
    auto posts = server.posts(20004);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field("distance"), "0");
    EXPECT_EQ(posts[0].field("sunbun"), "0");
}

// ---------------------------------------------------------------- CheckVersion

TEST_F(ApiDataTest, CheckVersionComparesTheVersionFileExactly) {
    struct Case {
        const char* name;
        int status;  // 0: no answer in time
        const char* text;
        bool expected;
    };
    settings.timeoutSeconds = 0.3;
    // The text is compared with the app's own version, 1.4.2, without trimming. The version file
    // must therefore not end in a line break, or each client would be told that it is outdated.
    for (const Case& c : {Case{"same", 200, "1.4.2", true}, Case{"older", 200, "1.4.1", false},
                          Case{"trailing newline", 200, "1.4.2\n", false}, Case{"no answer", 0, "", false}}) {
        SCOPED_TRACE(c.name);
        if (c.status == 0)
            server.holdGet("/koruma/version.txt");
        else
            server.replyGet("/koruma/version.txt", c.status, c.text);
        std::vector<bool> answers;
        run(ApiData::CheckVersion(api(), [&](bool same) { answers.push_back(same); }));
        // The callback always comes once here. No answer gives false, so the caller cannot tell an
        // unreachable server from a different version.
        EXPECT_THAT(answers, ElementsAre(c.expected));
    }
}

TEST(VersionFileUrl, IsOnTheApisServer) {
    ApiSettings s;
    // Only the scheme, host and port of the base address are kept and its path is replaced. That
    // is why the second address, with neither a path nor a closing slash, leads to the same file
    // path.
    s.baseUrl = "https://games.example.com:8443/koruma/API/";
    EXPECT_EQ(versionFileUrl(s), "https://games.example.com:8443/koruma/version.txt");
    s.baseUrl = "http://127.0.0.1:5000";
    EXPECT_EQ(versionFileUrl(s), "http://127.0.0.1:5000/koruma/version.txt");
}

TEST(CheckApiSettings, AcceptsHttpAddressesAndPositiveTimeOuts) {
    struct Case {
        std::string url;
        double timeout;
        bool ok;
    };
    // The address needs an http or https scheme, so an empty one, a bare host and ftp are refused.
    // The time-out must be above zero, and fractions such as 0.25 are fine. NaN is listed because
    // every ordered comparison with it is false: a check that only refused timeout <= 0 would let
    // it through.
    const Case cases[] = {
        {"https://games.example.com/koruma/API/", 15, true},
        {"http://127.0.0.1:8080/koruma/API/", 0.25, true},
        {"", 15, false},
        {"games.example.com/koruma/API/", 15, false},
        {"ftp://games.example.com/", 15, false},
        {"https://games.example.com/koruma/API/", 0, false},
        {"https://games.example.com/koruma/API/", -3, false},
        {"https://games.example.com/koruma/API/", std::nan(""), false},
    };
    for (const Case& c : cases) {
        ApiSettings s;
        s.baseUrl = c.url;
        s.timeoutSeconds = c.timeout;
        EXPECT_EQ(checkApiSettings(s).ok(), c.ok) << c.url << " " << c.timeout;
    }
}

}  // namespace
}  // namespace game::test
