// The game server's commands over real HTTP on 127.0.0.1, on each storage back end.

#include "tests/server/ServerHarness.h"

#include "server/Crypto.h"
#include "server/Identity.h"
#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace server::test {
namespace {

// Plays the game client against a server of its own for each test: forms go in over HTTP, and
// statuses, JSON answers and later reads show what was stored. The helpers build the forms for
// runs, card scans, day progress and progress records, so a test mostly varies one value. Time
// moves only when a test advances the harness clock, which makes day changes and attempt windows
// exact. Most commands carry the access token from the latest sign-in, while progress records go
// by user key and API key. Derived fixtures reuse all this with other server settings.
class GameApiTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // tweak() is called from SetUp, when the object is fully built, so a derived fixture's
        // override takes effect; called from a base constructor it would not.
        h = std::make_unique<ServerHarness>(GetParam(), tweak());
        if (!h->started()) {
            // A stated reason means the back end is not available on this machine, and the test is
            // skipped. A server that fails to start without a reason is a real failure.
            if (!h->skipReason().empty()) GTEST_SKIP() << h->skipReason();
            FAIL() << "server did not start";
        }
    }
    // Gives a plain function pointer, so an override can return a lambda only if it captures
    // nothing. Null keeps the harness's settings.
    virtual void (*tweak())(ServerConfig&) { return nullptr; }

    // Unpacks the Base64 JSON in an answer's `data`. Text that is not Base64 gives null, and bad
    // JSON gives a discarded value instead of an exception; neither equals an expected day.
    json decodeData(const Answer& a) {
        auto text = base64Decode(a.body.value("data", ""));
        return text ? json::parse(*text, nullptr, false) : json();
    }
    // Sends one finished run. Distance and ordinary snacks stay 0, because the tests here look at
    // area, score and golden snacks.
    Answer run(const Login& l, int area, int score, int gold = 0) {
        auto form = h->userForm(20004, l);
        form.emplace("char_id", "0");
        form.emplace("area_id", std::to_string(area));
        form.emplace("distance", "0");
        form.emplace("sunbun", "0");
        form.emplace("gold_sunbun", std::to_string(gold));
        form.emplace("score", std::to_string(score));
        return h->api(form);
    }
    Answer scan(const Login& l, int marker) {
        auto form = h->userForm(20001, l);
        form.emplace("marker_id", std::to_string(marker));
        return h->api(form);
    }
    Answer saveDay(const Login& l, const json& detail) {
        auto form = h->userForm(20008, l);
        form.emplace("data", ServerHarness::dayProgress(detail));
        return h->api(form);
    }
    // Built on keyForm and not userForm: a progress record is saved under the user key and API
    // key, so it still works after a later sign-in has ended the access token.
    Answer save(const Login& l, const std::string& base64) {
        auto form = h->keyForm(70002, l);
        form.emplace("save_data", base64);
        return h->api(form);
    }

    // Made anew in SetUp, so users, scores and clock changes do not reach the next test.
    std::unique_ptr<ServerHarness> h;
};

// A full day's progress record as the game writes it.
json fullDay(int value) {
    // One value in every counter, so a single argument makes a day that is all low or all high.
    // The counts in `scannedCard` are only a claim, which the server replaces with its own.
    return json{{"distanceOneRun", value},        {"totalDistanceRun", value},
                {"sunbunCollectedOneRun", {value, value}}, {"totalSunbun", {value, value}},
                {"usedGaget", value},             {"totalPlayedArena", {value, value, value}},
                {"scannedCard", {value, value, value}},    {"scanDailyToolsnSide", json::array()}};
}

TEST_P(GameApiTest, RegistrationAndSignInIssueLoginDataAndRotateTheAccessToken) {
    // Asking whether a name is free does not reserve it: the same name is registered right after.
    Answer free = h->api({{"cid", "10002"}, {"name", "Bunny"}, {"app_version", "1"}});
    EXPECT_EQ(free.status, 200);

    Login first = h->registerUser("Bunny");
    EXPECT_GT(first.id, 0);
    EXPECT_EQ(first.data["name"], "Bunny");
    EXPECT_FALSE(first.userKey.empty());
    EXPECT_FALSE(first.accessToken.empty());

    EXPECT_EQ(h->api({{"cid", "10002"}, {"name", "bunny"}, {"app_version", "1"}}).status, 422)
        << "names are unique regardless of case";
    const std::string otherToken = h->idToken("other@example.com");
    // The token is good for this address, so the refusal is about the name, which differs from the
    // taken one only in case.
    Answer dup = h->api({{"cid", "10001"}, {"email", "other@example.com"}, {"tokens", otherToken}, {"name", "BUNNY"}});
    EXPECT_EQ(dup.status, 422);
    // The reverse of the case above: the name is free and the token fresh, but this account
    // already has its user.
    Answer again = h->api({{"cid", "10001"}, {"email", "Bunny@example.com"},
                           {"tokens", h->post("/identity/signin", {{"email", "bunny@example.com"},
                                                                   {"password", "password-123"}})
                                          .body.value("id_token", "")},
                           {"name", "Carrot"}});
    EXPECT_EQ(again.status, 422) << "an account registers one user";

    Login second = h->signIn("bunny@example.com");
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.userKey, first.userKey);
    // The user key stays for good while the access token is replaced, so whatever needs the access
    // token must use the latest login from here on.
    EXPECT_NE(second.accessToken, first.accessToken);
    EXPECT_EQ(second.missions, first.missions) << "one draw per user per day";
    EXPECT_EQ(h->api(h->userForm(20007, first)).status, 401) << "the old access token ends at the next sign-in";
    EXPECT_EQ(h->api(h->userForm(20007, second)).status, 201);

    // An account without a game user: 403, so the game offers registration.
    Answer none = h->api({{"cid", "10003"}, {"email", "other@example.com"}, {"tokens", otherToken}});
    EXPECT_EQ(none.status, 403);
}

TEST_P(GameApiTest, IdentitySignInRefusesWrongPasswords) {
    // The inner value tells whether the account was made: true here, and false below for the same
    // address in capitals. An error would be something else again.
    ASSERT_TRUE(h->server().api().addAccount("kid@example.com", "correct-horse").value());
    EXPECT_FALSE(h->server().api().addAccount("KID@example.com", "another-one").value()) << "e-mail taken";
    EXPECT_EQ(h->post("/identity/signin", {{"email", "kid@example.com"}, {"password", "wrong-horse"}}).status, 401);
    // An unknown address gets the same status as a wrong password for a known one.
    EXPECT_EQ(h->post("/identity/signin", {{"email", "nobody@example.com"}, {"password", "correct-horse"}}).status,
              401);
    Answer ok = h->post("/identity/signin", {{"email", "Kid@Example.com"}, {"password", "correct-horse"}});
    ASSERT_EQ(ok.status, 200);
    EXPECT_GT(ok.body.value("account_id", 0), 0);
    // Counts dots in the whole answer, so it also shows that nothing beside the token holds one;
    // an e-mail address in the answer would make three.
    EXPECT_EQ(std::count(ok.text.begin(), ok.text.end(), '.'), 2) << "header.payload.signature";
}

TEST_P(GameApiTest, IdTokensMustBeValidCurrentAndForTheSameEmail) {
    const std::string email = "kid@example.com";
    const std::string token = h->idToken(email);
    const Identity foreign("another-secret-0123456789", 3600);
    std::string tampered = token;
    // Swaps the middle character for one that is sure to differ: an A becomes B, and anything else
    // becomes A.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    const std::string otherEmail = h->idToken("else@example.com");
    struct Case {
        const char* what;
        std::string tokens;
        int64_t advance;
    } cases[] = {
        {"none", "", 0},
        {"garbage", "not-a-token", 0},
        {"tampered", tampered, 0},
        {"signed with another key", foreign.issueToken(1, email, h->now()), 0},
        {"another e-mail's", otherEmail, 0},
        {"expired", token, 3601},
    };
    for (const Case& c : cases) {
        // The clock is never set back, so the expiring case has to stay last; before it, 3601
        // seconds would make the other tokens expire too and hide the reason each is refused for.
        h->advance(c.advance);
        // Both registration and game sign-in take an ID token, so each bad token is tried on both.
        for (const char* cid : {"10001", "10003"}) {
            Answer a = h->api({{"cid", cid}, {"email", email}, {"tokens", c.tokens}, {"name", "Bunny"}});
            EXPECT_EQ(a.status, 401) << c.what << " token, cid " << cid << ": " << a.text;
        }
    }
    // A name that is still free shows that none of the registrations above got through.
    EXPECT_EQ(h->api({{"cid", "10002"}, {"name", "Bunny"}}).status, 200) << "no refused attempt registered the name";
}

TEST_P(GameApiTest, WrongAccessCredentialsAreRefusedAndChangeNothing) {
    Login a = h->registerUser("Alice");
    Login b = h->registerUser("Bobby");
    // Known values are stored first, 7 in the record and 3 in the day. The refused writes below
    // carry 99, so one that slipped through would show.
    ASSERT_EQ(save(b, ServerHarness::progressRecord(7)).status, 200);
    ASSERT_EQ(saveDay(b, fullDay(3)).status, 201);

    Login forged = b;
    // As long as the real token, so it cannot be refused for its length alone.
    forged.accessToken = std::string(b.accessToken.size(), '0');
    Login mixed = b;  // b's user key with a's access token
    mixed.accessToken = a.accessToken;
    Login none = b;
    none.accessToken.clear();
    for (const Login* who : {&forged, &mixed, &none}) {
        EXPECT_EQ(scan(*who, 5).status, 401);
        EXPECT_EQ(run(*who, 0, 150).status, 401);
        EXPECT_EQ(h->api(h->userForm(20007, *who)).status, 401);
        EXPECT_EQ(saveDay(*who, fullDay(99)).status, 401);
    }
    // Progress-record commands: the API key, and an id that matches the user key.
    Login wrongId = a;  // a's key with b's id
    wrongId.id = b.id;
    Login noKey = b;
    noKey.userKey.clear();
    for (const Login* who : {&wrongId, &noKey}) {
        EXPECT_EQ(save(*who, ServerHarness::progressRecord(99)).status, 401);
        EXPECT_EQ(h->api(h->keyForm(70003, *who)).status, 401);
    }
    auto badKey = h->keyForm(70003, b);
    badKey.erase("api_key");
    EXPECT_EQ(h->api(badKey).status, 401);
    // The old entry was erased first, because emplace does not replace a field that is already in
    // the form.
    badKey.emplace("api_key", std::string(ServerHarness::kApiKey) + "x");
    EXPECT_EQ(h->api(badKey).status, 401);

    Answer record = h->api(h->keyForm(70003, b));
    ASSERT_EQ(record.status, 200);
    EXPECT_EQ(record.body["data"]["save_data"], ServerHarness::progressRecord(7));
    json day = decodeData(h->api(h->userForm(20007, b)));
    EXPECT_EQ(day["distanceOneRun"], 3);
    // The day was saved with a claim of 3 for each kind. Zeros show both that the claim was
    // dropped and that the refused scans were not counted.
    EXPECT_EQ(day["scannedCard"], json({0, 0, 0}));
    Answer board = h->api({{"cid", "30004"}, {"id", std::to_string(b.id)}});
    EXPECT_EQ(board.body["data"]["self_ranks"]["game_total"], 0) << "refused runs added no score";
}

TEST_P(GameApiTest, ProgressRecordIsStoredWholeAndReadBackUnchanged) {
    Login l = h->registerUser("Saver");
    // Before the first save there is no record, and the answer is 403 and not an empty record.
    Answer missing = h->api(h->keyForm(70003, l));
    EXPECT_EQ(missing.status, 403);
    ASSERT_EQ(save(l, ServerHarness::progressRecord(1)).status, 200);
    ASSERT_EQ(save(l, ServerHarness::progressRecord(2)).status, 200);
    Answer loaded = h->api(h->keyForm(70003, l));
    ASSERT_EQ(loaded.status, 200);
    EXPECT_EQ(loaded.body["code"], 200);
    EXPECT_EQ(loaded.body["data"]["save_data"], ServerHarness::progressRecord(2)) << "the last save wins";
    EXPECT_EQ(loaded.body["data"]["user_key"], "") << "no credential echoed";
}

// A record whose unknown key nests arrays as deep as 64 KiB of Base64 allows, with
// a key after it (the JSON tree copies such a value when the next key arrives).
std::string deeplyNested() {
    // Takes the bytes that fit the Base64 limit, keeps 40 back for the text around the arrays, and
    // halves the rest between opening and closing brackets. With a limit of 65536 that is 49152 -
    // 40 = 49112 bytes, or 24556 levels. The surrounding text needs only 20 bytes, so the result
    // stays under the limit and is refused for its depth, not its length.
    const size_t depth = (kMaxRecordBase64 / 4 * 3 - 40) / 2;
    return base64Encode("{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"usedGaget\":1}");
}

TEST_P(GameApiTest, BadFieldValuesAre422WithAReasonAndChangeNothing) {
    Login l = h->registerUser("Checker");
    const std::string sqlish = "1'; DROP TABLE users; --";
    // One bad request: the command, and the fields that are added to an otherwise valid form.
    struct Case {
        const char* what;
        int cid;
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {"card below range", 20001, {{"marker_id", "-1"}}},
        {"card above range", 20001, {{"marker_id", "200"}}},
        {"card as SQL", 20001, {{"marker_id", "1 OR 1=1"}}},
        {"card with trailing text", 20001, {{"marker_id", "12abc"}}},
        {"card missing", 20001, {}},
        {"character above range", 20004, {{"char_id", "6"}}},
        {"area above range", 20004, {{"area_id", "3"}}},
        {"negative score", 20004, {{"score", "-5"}}},
        {"score beyond any run", 20004, {{"score", "1000001"}}},
        {"score overflowing", 20004, {{"score", "99999999999999999999999"}}},
        {"golden snacks beyond any run", 20004, {{"gold_sunbun", "10001"}}},
        {"score as SQL", 20004, {{"score", sqlish}}},
        {"day not Base64", 20008, {{"data", "***"}}},
        {"day not JSON", 20008, {{"data", base64Encode("hello")}}},
        {"day with more scans than cards", 20008,
         {{"data", base64Encode(json{{"scanDailyToolsnSide", std::vector<int>(201, 1)}}.dump())}}},
        {"day with a string counter", 20008, {{"data", base64Encode(R"({"usedGaget":"1; DROP TABLE days"})")}}},
        {"day negative", 20008, {{"data", base64Encode(R"({"usedGaget":-1})")}}},
        {"day nested deeper than any record", 20008, {{"data", deeplyNested()}}},
    };
    for (const Case& c : cases) {
        auto form = h->userForm(c.cid, l);
        // A run needs all six fields. The ones a case does not name get valid values, so the field
        // under test is the only reason left for a refusal.
        if (c.cid == 20004) {
            for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{
                     {"char_id", "0"}, {"area_id", "0"}, {"distance", "0"}, {"sunbun", "0"}, {"gold_sunbun", "0"},
                     {"score", "150"}}) {
                // A default must be left out when the case sets that field: adding the case's
                // value later would not replace it.
                bool overridden = false;
                for (auto& f : c.fields) overridden |= f.first == k;
                if (!overridden) form.emplace(k, v);
            }
        }
        for (auto& f : c.fields) form.emplace(f.first, f.second);
        Answer a = h->api(form);
        EXPECT_EQ(a.status, 422) << c.what << ": " << a.text;
        EXPECT_FALSE(a.body.value("message", "").empty()) << c.what;
    }
    // Progress records that are not the game's record.
    game::PlayerData shortLists(0);
    // Each of these three records departs from a fresh PlayerData in one place: a list of 119
    // entries, a level of -1, and a level of 21.
    shortLists.Collections->Character.resize(119);
    game::PlayerData negativeLevel(0), levelTooHigh(0);
    (*negativeLevel.UserCharacter)[2].Level = -1;
    (*levelTooHigh.UserCharacter)[0].Level = 21;
    // Valid JSON is not enough: "[1,2,3]" parses but is not an object. The empty text and the
    // deeply nested record are refused in the same way.
    for (const std::string& bad : {std::string("not base64!"), base64Encode("[1,2,3]"),
                                   base64Encode(game::toJson(shortLists)), base64Encode(game::toJson(negativeLevel)),
                                   base64Encode(game::toJson(levelTooHigh)), std::string(), deeplyNested()}) {
        EXPECT_EQ(save(l, bad).status, 422);
    }
    // Names, including SQL metacharacters, are values and never statements.
    for (const std::string& name : {sqlish, std::string("ab"), std::string(21, 'a'), std::string(" lead"),
                                    std::string("R\xC3\xA9my")}) {
        // Two characters are too few, while three-letter names register elsewhere in these tests,
        // and 21 are too many. A leading blank and a letter outside ASCII are refused as well.
        EXPECT_EQ(h->api({{"cid", "10002"}, {"name", name}}).status, 422) << name;
    }
    // A command number that does not exist and one that is not a number get the same status.
    EXPECT_EQ(h->api({{"cid", "99999"}}).status, 422);
    EXPECT_EQ(h->api({{"cid", "abc"}}).status, 422);

    // Nothing changed: no score, no day record, no save; the tables are intact.
    Answer board = h->api({{"cid", "30004"}, {"id", std::to_string(l.id)}});
    ASSERT_EQ(board.status, 201);
    // The user is still found and ranked, which also shows that the users table survived the
    // SQL-like values.
    EXPECT_EQ(board.body["data"]["self_ranks"]["game_total"], 0);
    EXPECT_EQ(h->api(h->userForm(20007, l)).body["data"], "");
    EXPECT_EQ(h->api(h->keyForm(70003, l)).status, 403);
}

TEST_P(GameApiTest, TheDaysProgressRoundTripsWithTheServersCardCounts) {
    Login l = h->registerUser("Daily");
    Answer empty = h->api(h->userForm(20007, l));
    ASSERT_EQ(empty.status, 201);
    EXPECT_EQ(empty.body["data"], "") << "nothing saved today";

    json detail = fullDay(4);
    detail["scanDailyToolsnSide"] = {121, 180};
    detail["scannedCard"] = {50, 50, 50};  // the client's claim; the server counts itself
    ASSERT_EQ(saveDay(l, detail).status, 201);
    // The first and last card of each kind, where a range off by one would count a card under the
    // wrong kind, and one more character card so that the counts are not all equal.
    for (int card : {0, 119, 120, 171, 172, 199, 5}) ASSERT_EQ(scan(l, card).status, 200);

    json loaded = decodeData(h->api(h->userForm(20007, l)));
    json expected = detail;
    expected["scannedCard"] = {3, 2, 2};  // character 0, 119, 5; collection 172, 199; gadget 120, 171
    // Compares the whole object, so the server may change nothing but the card counts.
    EXPECT_EQ(loaded, expected);
}

TEST_P(GameApiTest, FinishedFlagsFollowTheStoredDayAndCardCounts) {
    Login l = h->registerUser("Flags");
    ASSERT_EQ(l.missions.size(), 4u);
    // A set drops repeats, so a size of 4 means four different missions.
    std::set<int> distinct(l.missions.begin(), l.missions.end());
    EXPECT_EQ(distinct.size(), 4u);
    for (int id : l.missions) EXPECT_TRUE(id >= 1 && id <= 33) << id;
    EXPECT_EQ(l.finished, std::vector<bool>(4, false));

    // Every run counter high: missions 1 to 22 finish; card missions wait for scans.
    ASSERT_EQ(saveDay(l, fullDay(100000)).status, 201);
    Login after = h->signIn("Flags@example.com");
    ASSERT_EQ(after.missions, l.missions);
    // The draw is not known beforehand, so the expected flag is worked out from each mission's
    // number.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after.finished[i], l.missions[i] <= 22) << "mission " << l.missions[i];

    // A mission once finished stays finished for the day, whatever later saves hold.
    ASSERT_EQ(saveDay(after, fullDay(0)).status, 201);
    for (int k = 0; k < 5; ++k) {
        // Character, gadget and collection cards in turn, five different ones of each over the
        // loop. That is enough for every card mission, so the check below holds for any draw.
        for (int card : {k, 120 + k, 172 + k}) ASSERT_EQ(scan(after, card).status, 200);
    }
    Login scanned = h->signIn("Flags@example.com");
    EXPECT_EQ(scanned.finished, std::vector<bool>(4, true)) << "15 cards, 5 of each kind";
}

TEST_P(GameApiTest, ANewDayStartsFreshWithANewDraw) {
    Login l = h->registerUser("Tomorrow");
    ASSERT_EQ(saveDay(l, fullDay(100000)).status, 201);
    ASSERT_EQ(scan(l, 3).status, 200);
    // Collects the different draws. The missions in a login come as a list, and equal lists count
    // once.
    std::set<std::vector<int>> draws{l.missions};

    // Noon now: 11 h 59 min later is still today, one more minute is tomorrow.
    h->advance(11 * 3600 + 59 * 60);
    // The sign-in is needed to read the draw again, and it ends the former access token; the
    // request below therefore uses the new login.
    Login sameDay = h->signIn("Tomorrow@example.com");
    EXPECT_EQ(sameDay.missions, l.missions);
    EXPECT_NE(h->api(h->userForm(20007, sameDay)).body["data"], "");

    h->advance(60);
    Login next = h->signIn("Tomorrow@example.com");
    EXPECT_EQ(h->api(h->userForm(20007, next)).body["data"], "") << "progress and card counts start fresh";
    EXPECT_EQ(next.finished, std::vector<bool>(4, false));
    std::set<int> distinct(next.missions.begin(), next.missions.end());
    EXPECT_EQ(distinct.size(), 4u);
    draws.insert(next.missions);
    // Together with the first two days this makes six draws. Two days may by chance draw the same
    // four, so the test asks only that not all six are equal.
    for (int day = 0; day < 4; ++day) {
        h->advance(86400);
        draws.insert(h->signIn("Tomorrow@example.com").missions);
    }
    EXPECT_GT(draws.size(), 1u) << "six days drew the same four missions";
}

TEST_P(GameApiTest, RunsOpenTheNextAreaAtTheThreshold) {
    Login l = h->registerUser("Runner");  // thresholds: 100 opens area 1, 200 opens area 2
    // The expected answer for an area is 0 while it is closed, 1 when this very run opened it, and
    // 2 when it was open before.
    struct Step {
        int area, score;
        int area1, area2;  // expected answer
    } steps[] = {
        {0, 99, 0, 0},   // below the threshold
        {1, 500, 0, 1},  // area 2 opens by a run in area 1 whatever the client shows
        {0, 100, 1, 2},  // exactly the threshold: earned by this run
        {0, 5000, 2, 2}, // already open
        {1, 199, 2, 2},
        {2, 0, 2, 2},
    };
    // The steps build on each other and must keep their order. The second opens area 2 while area
    // 1 is still closed, so the third answers 1 for area 1 and 2 for area 2.
    for (const Step& s : steps) {
        Answer a = run(l, s.area, s.score);
        ASSERT_EQ(a.status, 200) << a.text;
        EXPECT_EQ(a.body["data"]["area1"], s.area1) << "area " << s.area << " score " << s.score;
        EXPECT_EQ(a.body["data"]["area2"], s.area2) << "area " << s.area << " score " << s.score;
    }
}

TEST_P(GameApiTest, OfRacingUnlockingRunsOnlyOneIsToldItOpenedTheArea) {
    Login l = h->registerUser("Racer");
    // -1 marks a run that was not answered with 200, so a failed request shows as a missing count
    // below. The vector has its full size before the threads start, and each thread writes only
    // its own element.
    std::vector<int> answers(8, -1);
    std::vector<std::thread> runners;
    for (size_t i = 0; i < answers.size(); ++i) {
        // The index is captured by value, because the loop goes on changing it while the threads
        // run.
        runners.emplace_back([&, i] {
            Answer a = run(l, 0, 150);
            if (a.status == 200) answers[i] = a.body["data"]["area1"];
        });
    }
    for (auto& t : runners) t.join();
    // A score of 150 passes the threshold of 100, so each run would open area 1 if it came alone.
    // One must be told 1 and the other seven 2, in whatever order they arrive.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 2), 7);
}

TEST_P(GameApiTest, LeaderboardRanksByTotalScoreBestFirst) {
    std::vector<Login> users;
    for (const char* name : {"Ann", "Ben", "Cat", "Dan"}) users.push_back(h->registerUser(name));
    // Totals: Ann 300, Ben 500, Cat 300, Dan 0. Ties go to the earlier user.
    for (auto [who, score] : std::vector<std::pair<int, int>>{{0, 100}, {1, 500}, {0, 200}, {2, 300}}) {
        ASSERT_EQ(run(users[static_cast<size_t>(who)], 0, score).status, 200);
    }
    // Asked as Cat, who shares 300 with Ann but registered later: her own rank is 3, matching her
    // row, and not a shared 2.
    Answer a = h->api({{"cid", "30004"}, {"id", std::to_string(users[2].id)}, {"app_version", "1"}});
    ASSERT_EQ(a.status, 201);
    const json& data = a.body["data"];
    std::vector<std::pair<std::string, int>> rows;
    for (const json& r : data["leaderboard"]) rows.emplace_back(r["name"], r["game_total"]);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"Ben", 500}, {"Ann", 300}, {"Cat", 300}, {"Dan", 0}}));
    EXPECT_EQ(data["self_ranks"]["name"], "Cat");
    EXPECT_EQ(data["self_ranks"]["ranks"], 3);
    EXPECT_EQ(data["self_ranks"]["game_total"], 300);
    EXPECT_EQ(h->api({{"cid", "30004"}, {"id", "999999"}}).status, 403);
}

TEST_P(GameApiTest, LeaderboardHoldsTheTopFiftyAndStillRanksTheRest) {
    std::vector<Login> users;
    for (int i = 0; i < 52; ++i) {
        users.push_back(h->registerUser("player" + std::to_string(i)));
        // Scores fall from 1000 to 949 without ties, so the expected order is the order of
        // registration.
        ASSERT_EQ(run(users.back(), 0, 1000 - i).status, 200);
    }
    Answer a = h->api({{"cid", "30004"}, {"id", std::to_string(users.back().id)}});
    ASSERT_EQ(a.status, 201);
    ASSERT_EQ(a.body["data"]["leaderboard"].size(), 50u);
    EXPECT_EQ(a.body["data"]["leaderboard"][0]["name"], "player0");
    EXPECT_EQ(a.body["data"]["leaderboard"][49]["name"], "player49");
    // The last player is outside the 50 rows but still gets a true rank, so the rank cannot come
    // from the list sent.
    EXPECT_EQ(a.body["data"]["self_ranks"]["ranks"], 52);
}

// Two server processes on one PostgreSQL database, started together.
TEST(SharedDatabaseTest, TwoServersShareOnePostgresDatabase) {
    auto& cluster = PostgresCluster::instance();
    if (!cluster.available()) GTEST_SKIP() << "PostgreSQL not available: " << cluster.reason();
    const std::string url = cluster.createDatabase();
    std::unique_ptr<ServerHarness> a, b;
    // The settings hook is a plain function pointer, so its lambda cannot capture the address and
    // reads it from a static. It is set before either thread starts.
    static std::string sharedUrl;
    sharedUrl = url;
    auto useShared = [](ServerConfig& c) { c.dbUrl = sharedUrl; };
    // The SQLite argument does not decide the storage here: the hook sets `dbUrl`, which puts both
    // servers on the one PostgreSQL database.
    std::thread startA([&] { a = std::make_unique<ServerHarness>(Backend::Sqlite, useShared); });
    std::thread startB([&] { b = std::make_unique<ServerHarness>(Backend::Sqlite, useShared); });
    // Both threads must have ended before `a` and `b` are read, since each thread assigns one of
    // them.
    startA.join();
    startB.join();
    ASSERT_TRUE(a->started() && b->started()) << "both migrate the same schema at once";

    Login onA = a->registerUser("Shared");
    Login onB = b->signIn("Shared@example.com");
    EXPECT_EQ(onB.id, onA.id);
    EXPECT_EQ(onB.missions, onA.missions);
    auto form = b->keyForm(70002, onB);
    form.emplace("save_data", ServerHarness::progressRecord(11));
    ASSERT_EQ(b->api(form).status, 200);
    // Signing in on the second server replaced the access token, but this command goes by user
    // key, so the first login still serves.
    Answer back = a->api(a->keyForm(70003, onA));
    ASSERT_EQ(back.status, 200);
    EXPECT_EQ(back.body["data"]["save_data"], ServerHarness::progressRecord(11));
}

// Runs each test of the fixture once per back end, with the back end's name at the end of the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, GameApiTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

// ---- Limits and the day boundary, which need their own settings -------------------

class LimitedApiTest : public GameApiTest {
protected:
    void (*tweak())(ServerConfig&) override {
        return [](ServerConfig& c) {
            // Small limits with a gap between them: one account runs into its own limit of 3 while
            // its address still has 2 attempts left.
            c.attemptsPerAccount = 3;
            c.attemptsPerAddress = 5;
            c.attemptWindowSeconds = 60;
        };
    }
};

TEST_P(LimitedApiTest, SignInAttemptsAreLimitedPerAccountAndPerAddress) {
    auto signin = [&](const std::string& email) {
        return h->post("/identity/signin", {{"email", email}, {"password", "wrong"}});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(signin("kid@example.com").status, 401);
    // The same account in capitals, so changing the case of the address gives no new attempts.
    Answer limited = signin("KID@example.com");
    EXPECT_EQ(limited.status, 429);
    // The clock has not moved since the first attempt, so the whole 60-second window is still
    // ahead.
    EXPECT_EQ(limited.retryAfter, "60");
    // Registration and game sign-in count against the same account.
    EXPECT_EQ(h->api({{"cid", "10003"}, {"email", "kid@example.com"}, {"tokens", "x"}}).status, 429);

    // The address allows 5 in the window: 2 more attempts for other accounts, then none.
    EXPECT_EQ(signin("a@example.com").status, 401);
    h->advance(30);
    EXPECT_EQ(h->api({{"cid", "10001"}, {"email", "b@example.com"}, {"tokens", "x"}, {"name", "Bee"}}).status, 401);
    Answer byAddress = signin("c@example.com");
    EXPECT_EQ(byAddress.status, 429);
    EXPECT_EQ(byAddress.retryAfter, "30") << "the first attempt leaves the window 60 s after it was made";

    // Now 61 seconds after the start: the four attempts made at 0 have left the window and only
    // the one made at 30 still counts, so both limits have room again.
    h->advance(31);
    EXPECT_EQ(signin("kid@example.com").status, 401) << "the window has moved on";
}

// On PostgreSQL the attempts are counted in the database (shared by its servers).
INSTANTIATE_TEST_SUITE_P(Backends, LimitedApiTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

// Takes over the fixture's SetUp and helpers only; the tests written for GameApiTest are not run
// again with this setting.
class OffsetDayTest : public GameApiTest {
protected:
    void (*tweak())(ServerConfig&) override {
        return [](ServerConfig& c) { c.dayOffsetSeconds = 9 * 3600; };  // the day starts at 15:00 UTC
    }
};

TEST_P(OffsetDayTest, TheDayTurnsAtTheConfiguredHour) {
    Login l = h->registerUser("Tokyo");  // noon UTC
    ASSERT_EQ(saveDay(l, fullDay(1)).status, 201);
    // Noon plus three hours less one second is the last second of the shifted day; the next step
    // lands exactly on the turn. The same login is used on both sides, so the change of day does
    // not end an access token.
    h->advance(3 * 3600 - 1);
    EXPECT_NE(h->api(h->userForm(20007, l)).body["data"], "");
    h->advance(1);
    EXPECT_EQ(h->api(h->userForm(20007, l)).body["data"], "");
}

// Runs on SQLite alone, unlike the suites above.
INSTANTIATE_TEST_SUITE_P(Backends, OffsetDayTest, ::testing::Values(Backend::Sqlite),
                         [](const auto&) { return "Sqlite"; });

}  // namespace
}  // namespace server::test
