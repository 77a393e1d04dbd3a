// NewSaveLoadData against a canned game server on 127.0.0.1.

#include "game/net/NewSaveLoadData.h"
#include "game/net/SecretMask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/StoredSettings.h"
#include "game/data/EncodeData.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "tests/game/net/NetTestSupport.h"

namespace game::test {
namespace {

using ApiRespons::DefaultParameters;
using Outcome = OnlineSaveLookup::Outcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUserKey = "uk-5f3a9c17d2";
constexpr std::int32_t kId = 42;

// The user the daily calls are made for: key, token and id, with the other fields left at their
// defaults.
DefaultParameters savingUser() {
    DefaultParameters p;
    p.user_key = kUserKey;
    p.access_token = "at-77c1e0d2b9";
    p.id = kId;
    return p;
}

// The 70003 answer carrying `saveText` as Base64 in data.save_data.
std::string recordReply(const std::string& saveText) {
    return q("{'code':200,'data':{'save_data':'") + EncodeData::EncodeBase64(saveText) + q("'}}");
}

// A record owning character cards 0..4 and one card of gadget 1, not yet recounted.
PlayerData recordWithCards() {
    PlayerData p;
    for (int card = 0; card < 5; ++card) p.Collections->Character[card] = 1;
    p.Collections->Tools[0] = 1;  // card 120: gadget 1
    (*p.AreaUnlock)[0] = 1;
    p.AchivementUser->highestScorePre = 3120;
    return p;
}

// Runs each operation to its end against the canned server, then checks what came back, what was
// logged and what was posted. Commands 70003 and 70002 load and store the save record; 20007 and
// 20008 do the same for the day's progress.
class NewSaveLoadDataTest : public NetFixture {
protected:
    struct Lookup {
        int calls = 0;
        OnlineSaveLookup found;
        double at = -1;  // game time of the callback
    };
    // Runs one lookup to its end. The call count lets a test tell a missing or repeated callback
    // from a wrong result, and the time is taken inside the callback, since the routine may end
    // later.
    Lookup check() {
        Lookup out;
        run(NewSaveLoadData::CheckSaveFileOnline(
            api(),
            [&](OnlineSaveLookup f) {
                ++out.calls;
                out.found = std::move(f);
                out.at = world->time().time;
            },
            kUserKey, kId));
        return out;
    }
};

// ---------------------------------------------------------------- CheckSaveFileOnline

TEST_F(NewSaveLoadDataTest, ALoadedRecordArrivesRecountedAfterHalfASecond) {
    server.reply(70003, 200, recordReply(toJson(recordWithCards())));
    const double startedAt = world->time().time;
    Lookup out = check();
    ASSERT_EQ(out.calls, 1);
    ASSERT_EQ(out.found.outcome, Outcome::Record);
    ASSERT_TRUE(out.found.record);
    const PlayerData& p = *out.found.record;
    // The recount turns the five owned character cards into level 5 with 175 health. The record
    // was sent at level 0, so these values can't come from the JSON itself.
    EXPECT_EQ((*p.UserCharacter)[0].Level, 5);
    EXPECT_FLOAT_EQ((*p.UserCharacter)[0].HealthPoint, 175);
    EXPECT_TRUE((*p.UserTools)[0].Unlocked);
    EXPECT_EQ(p.AchivementUser->highestScorePre, 3120);
    // Game time, not wall-clock time: the loaded record is handed over no sooner than half a
    // second after the lookup starts.
    EXPECT_GE(out.at - startedAt, 0.5);
    EXPECT_TRUE(log.contains("GET SAVE FILE ID 42"));
    EXPECT_TRUE(log.contains("SUCCES GET LOAD FILE"));
    // The record is named by its size only: a child's progress stays out of logs.
    EXPECT_TRUE(log.contains("SAVE FILE = (" + std::to_string(toJson(recordWithCards()).size()) + " bytes, not logged)"));
    // A key of the record's JSON, so its absence shows that the text was not logged in some other
    // line.
    EXPECT_FALSE(log.contains("UserCharacter"));
}

TEST_F(NewSaveLoadDataTest, NoRecordIsA403OrAnEmptyTextAndComesWithoutWaiting) {
    // At 0.0005 s a frame, 0.5 s of game time takes 1000 frames, and with the 1 ms sleep in each
    // that is at least a second of real time for the local server to answer in.
    frameSeconds = 0.0005;  // the answer's latency, however many frames, stays far below the 0.5 s wait
    // Three ways of having no save: a 403, a 200 with an empty save_data, and a 200 with no
    // save_data at all. Only the 403 has a log line of its own.
    for (auto [status, body, line] :
         {std::tuple{403, q("{'code':403}"), "NO SAVE FILE AVAILABLE!"}, std::tuple{200, recordReply(""), "SAVE FILE = (0 bytes, not logged)"},
          std::tuple{200, q("{'code':200,'data':{}}"), "SAVE FILE = (0 bytes, not logged)"}}) {
        SCOPED_TRACE(body);
        server.reply(70003, status, body);
        // The last two cases expect the same line, so without clearing, the third could pass on
        // what the second logged.
        log.clear();
        const double startedAt = world->time().time;
        Lookup out = check();
        ASSERT_EQ(out.calls, 1);
        EXPECT_EQ(out.found.outcome, Outcome::NoRecord);
        EXPECT_FALSE(out.found.record);
        EXPECT_LT(out.at - startedAt, 0.5);
        EXPECT_TRUE(log.contains(line));
    }
}

// The difference matters to callers: NoRecord says that the player has no save, while Failed says
// only that it couldn't be read. Each case must end as Failed, with one callback and no record.
TEST_F(NewSaveLoadDataTest, AFailedOrUnreadableLoadIsReportedAsFailedNeverAsNoRecord) {
    struct Case {
        const char* name;
        int status;  // 0: no answer in time
        std::string body;
    };
    // Keeps the held case short; the client gives up long before the server would release its
    // answer.
    settings.timeoutSeconds = 0.3;
    // The 500 and 201 cases carry the same empty save that counts as NoRecord under a 200, so the
    // status has to be judged before the body. The last four are 200s that break at successive
    // stages: the reply's JSON, the Base64 ('*' is outside its alphabet), the record's JSON, and
    // the type of a field.
    const Case cases[] = {
        {"server error", 500, recordReply("")},
        {"not found", 404, ""},
        {"created", 201, recordReply("")},
        {"no answer in time", 0, ""},
        {"reply not JSON", 200, "<html>maintenance</html>"},
        {"save_data not Base64", 200, q("{'code':200,'data':{'save_data':'e30*'}}")},
        {"record not JSON", 200, recordReply("{\"UserCharacter\":[")},
        {"record of the wrong shape", 200, recordReply(q("{'AreaUnlock':'all'}"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status == 0)
            server.hold(70003);
        else
            server.reply(70003, c.status, c.body);
        Lookup out = check();
        ASSERT_EQ(out.calls, 1);
        EXPECT_EQ(out.found.outcome, Outcome::Failed);
        EXPECT_FALSE(out.found.record);
    }
    // The error line belongs to answers that are not 200.
    EXPECT_EQ(log.count("ERROR WITH API PLEASE CHECK SERVER!"), 4u);
}

// ---------------------------------------------------------------- CreateNewDefaultSaveFile

TEST_F(NewSaveLoadDataTest, CreatingTheDefaultRecordSendsItAndHandsItBack) {
    server.reply(70002, 200, q("{'code':200}"));
    std::vector<std::optional<PlayerData>> answers;
    run(NewSaveLoadData::CreateNewDefaultSaveFile(
        api(), [&](std::optional<PlayerData> p) { answers.push_back(std::move(p)); }, kUserKey, kId));
    // An answer holding no record would still count here, so its content is checked separately on
    // the next line.
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_THAT(*answers[0]->AreaUnlock, ElementsAre(1, 0, 0));
    EXPECT_EQ((*answers[0]->UserCharacter)[0].Level, 1);
    EXPECT_TRUE(log.contains("SUCCESS CREATE SAVE FILE!"));

    auto posts = server.posts(70002);
    ASSERT_EQ(posts.size(), 1u);
    // Decodes what the server received, to show that the record posted is the same fresh start as
    // the one handed back: only area 0 open, character 0 at its first level.
    auto sent = EncodeData::DecodeBase64(posts[0].field("save_data"));
    ASSERT_TRUE(sent);
    auto sentRecord = fromJson<PlayerData>(*sent);
    ASSERT_TRUE(sentRecord);
    EXPECT_THAT(*sentRecord->AreaUnlock, ElementsAre(1, 0, 0));
    EXPECT_FLOAT_EQ((*sentRecord->UserCharacter)[0].HealthPoint, 100);
}

TEST_F(NewSaveLoadDataTest, CreatingTheDefaultRecordReportsNoneWhenNotStored) {
    settings.timeoutSeconds = 0.3;
    // A 201 counts as not stored here, unlike in the daily save, where 201 is the only success. 0
    // stands for a held answer that runs into the timeout.
    for (int status : {201, 500, 0}) {
        SCOPED_TRACE(status);
        if (status == 0)
            server.hold(70002);
        else
            server.reply(70002, status, "{}");
        log.clear();
        std::vector<std::optional<PlayerData>> answers;
        run(NewSaveLoadData::CreateNewDefaultSaveFile(
            api(), [&](std::optional<PlayerData> p) { answers.push_back(std::move(p)); }, kUserKey, kId));
        // A failure must still be answered, once and with an empty optional, so that the caller
        // isn't left waiting.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0]);
        EXPECT_TRUE(log.contains("PROBLEM WITH API SERVER! PLEASE CHECK!"));
    }
}

// ---------------------------------------------------------------- SaveFileOnline

TEST_F(NewSaveLoadDataTest, ASavedRecordIsRecountedInPlaceAndHandedBack) {
    server.reply(70002, 200, q("{'code':200}"));
    PlayerData live = recordWithCards();
    // Taken before the save, because the recount changes live in place and toJson would then give
    // a different text.
    const std::string json = toJson(live);
    std::vector<PlayerData*> answers;
    run(NewSaveLoadData::SaveFileOnline(api(), live, kUserKey, kId, [&](PlayerData& p) { answers.push_back(&p); }));
    // Compares addresses: the callback must get the caller's own record, not a copy.
    EXPECT_THAT(answers, ElementsAre(&live));
    EXPECT_EQ((*live.UserCharacter)[0].Level, 5);
    EXPECT_EQ((*live.UserTools)[0].AddedItem, 1);
    EXPECT_TRUE(log.contains("json hasil save (" + std::to_string(json.size()) + " bytes, not logged)"));
    EXPECT_FALSE(log.contains(json));
    EXPECT_TRUE(log.contains("SUCCESS UPDATE SAVE FILE ONLINE"));
    // What went out is the record as it was before the recount.
    auto posts = server.posts(70002);
    ASSERT_EQ(posts.size(), 1u);
    // valueOr("") makes undecodable data fail the comparison instead of reading a missing value.
    EXPECT_EQ(EncodeData::DecodeBase64(posts[0].field("save_data")).valueOr(""), json);
}

TEST_F(NewSaveLoadDataTest, AFailedSaveCallsNothingBackAndLeavesTheRecordAlone) {
    settings.timeoutSeconds = 0.3;
    for (int status : {201, 403, 500, 0}) {
        SCOPED_TRACE(status);
        if (status == 0)
            server.hold(70002);
        else
            server.reply(70002, status, "{}");
        log.clear();
        // A new record for each status, so a recount in one pass can't show up in the next.
        PlayerData live = recordWithCards();
        int calls = 0;
        run(NewSaveLoadData::SaveFileOnline(api(), live, kUserKey, kId, [&](PlayerData&) { ++calls; }));
        EXPECT_EQ(calls, 0);
        // Still 0, where a successful save would have raised it to 5: the recount runs only once
        // the server has accepted the record.
        EXPECT_EQ((*live.UserCharacter)[0].Level, 0);
        EXPECT_TRUE(log.contains("PROBLEM WITH API SERVER! PLEASE CHECK!"));
    }
}

// Both routines work on the same record by reference, so live has to outlive them both.
TEST_F(NewSaveLoadDataTest, TwoSavesInFlightBothCarryTheNewAreaAndBothRecountTheSameRecord) {
    server.reply(70002, 200, q("{'code':200}"));
    PlayerData live = recordWithCards();
    (*live.AreaUnlock)[1] = 1;  // the run opened area 1
    int calls = 0;
    auto onSaved = [&](PlayerData& p) {
        ++calls;
        EXPECT_EQ(&p, &live);
    };
    // Started by hand because run() would finish the first save before the second began. No frame
    // is driven between the two starts.
    const sb::RoutineHandle first =
        world->routines().start(NewSaveLoadData::SaveFileOnline(api(), live, kUserKey, kId, onSaved), nullptr);
    const sb::RoutineHandle second =
        world->routines().start(NewSaveLoadData::SaveFileOnline(api(), live, kUserKey, kId, onSaved), nullptr);
    ASSERT_TRUE(runUntil([&] {
        return !world->routines().isRunning(first) && !world->routines().isRunning(second);
    }));
    EXPECT_EQ(calls, 2);
    // Tool counts add up with each recount, 0 to 1 to 2, so recounting is not idempotent. The
    // check pins this result for two overlapping saves.
    EXPECT_EQ((*live.UserTools)[0].AddedItem, 2);  // one owned card of gadget 1, recounted twice
    auto posts = server.posts(70002);
    ASSERT_EQ(posts.size(), 2u);
    // Area 1 was opened before either save started, so both posts must carry it, whichever arrives
    // first.
    for (auto& post : posts) {
        auto sent = fromJson<PlayerData>(EncodeData::DecodeBase64(post.field("save_data")).valueOr(""));
        ASSERT_TRUE(sent);
        EXPECT_THAT(*sent->AreaUnlock, ElementsAre(1, 1, 0));
    }
}

// ---------------------------------------------------------------- the day's progress

DailyTask::MissionDetail someDay() {
    // A day with a distinct value in nearly every field set, so a mixed-up field would show after
    // a round trip.
    DailyTask::MissionDetail d;
    d.distanceOneRun = 412;
    d.totalDistanceRun = 1030;
    d.totalSunbun = {77, 3};
    d.totalPlayedArena = {2, 1, 0};
    d.scanDailyToolsnSide = {121, 180};
    return d;
}

TEST_F(NewSaveLoadDataTest, SavingTheDayReports1AndKeepsItsBase64OnlyOn201) {
    struct Case {
        int status;  // 0: no answer in time
        std::int32_t expected;
    };
    settings.timeoutSeconds = 0.3;
    const std::string base64 = EncodeData::EncodeBase64(toJson(someDay()));
    // The 201 case has to stay last: the settings live through the whole loop, and a key stored by
    // it would make hasKey() true for the failing cases.
    for (const Case& c : {Case{200, 0}, Case{500, 0}, Case{0, 0}, Case{201, 1}}) {
        SCOPED_TRACE(c.status);
        if (c.status == 0)
            server.hold(20008);
        else
            server.reply(20008, c.status, "{}");
        std::vector<std::int32_t> answers;
        run(NewSaveLoadData::SaveDailyDataOnline(api(), someDay(), savingUser(),
                                                 [&](std::int32_t r) { answers.push_back(r); }));
        EXPECT_THAT(answers, ElementsAre(c.expected));
        // A failed save must leave no local copy behind, so the key exists only after the 201.
        EXPECT_EQ(world->settings().hasKey(SettingsKeys::DailyMissionDetail), c.expected == 1);
    }
    // The stored text is the Base64 form itself, not the JSON it was made from.
    EXPECT_EQ(world->settings().getString(SettingsKeys::DailyMissionDetail), base64);
    EXPECT_TRUE(log.contains("STRING JSON TO SAVE " + recordSummary(base64)));
}

TEST_F(NewSaveLoadDataTest, LoadingTheDayReadsTheRecordFromA201) {
    const std::string dayJson = toJson(someDay());
    // Here data is the Base64 text directly, whereas the save record's reply nests it in
    // data.save_data.
    const std::string reply = q("{'code':201,'data':'") + EncodeData::EncodeBase64(dayJson) + q("'}");
    server.reply(20007, 201, reply);
    std::vector<DailyLookup> answers;
    run(NewSaveLoadData::LoadDataDailyOnline(api(), savingUser(), [&](DailyLookup d) { answers.push_back(d); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, DailyLookup::Outcome::Record);
    ASSERT_TRUE(answers[0].record);
    EXPECT_EQ(answers[0].record->totalDistanceRun, 1030);
    EXPECT_THAT(answers[0].record->scanDailyToolsnSide, ElementsAre(121, 180));
    // The reply and the decoded day are both logged through recordSummary(), so the expected lines
    // are built with the same function.
    EXPECT_TRUE(log.contains("SUCCES GET DATA " + recordSummary(reply)));
    EXPECT_TRUE(log.contains("LOADED DECODE DAILY = " + recordSummary(dayJson)));
}

// Only the server's "nothing yet today" may become a fresh day: a fresh day sent
// after a failed load would replace the server's counters and the day's scans.
TEST_F(NewSaveLoadDataTest, LoadingTheDayTellsNothingYetFromAFailure) {
    using Outcome = DailyLookup::Outcome;
    struct Case {
        int status;  // 0: no answer in time
        std::string body;
        // This is DailyLookup's Outcome; the alias in this test hides the file's alias for save
        // lookups.
        Outcome outcome;
    };
    // Correct Base64 around cut-off JSON, so decoding succeeds and the failure comes from parsing
    // the day.
    const std::string notJson = q("{'code':201,'data':'") + EncodeData::EncodeBase64("{\"usedGaget\":") + q("'}");
    settings.timeoutSeconds = 0.3;
    // Only a 201 whose data is empty or absent means nothing yet. A 200 fails even with data in
    // it. The body written without q() keeps its single quotes and lacks its closing brace, so it
    // isn't JSON, and 'e30' has three characters where padded Base64 needs a multiple of four.
    for (const Case& c : {Case{201, q("{'code':201,'data':''}"), Outcome::NoRecord},
                          Case{201, q("{'code':201}"), Outcome::NoRecord},
                          Case{200, q("{'code':200,'data':'e30='}"), Outcome::Failed},
                          Case{500, std::string(), Outcome::Failed}, Case{429, std::string(), Outcome::Failed},
                          Case{0, std::string(), Outcome::Failed},
                          Case{201, std::string("{'code':201"), Outcome::Failed},
                          Case{201, q("{'code':201,'data':'e30'}"), Outcome::Failed},
                          Case{201, notJson, Outcome::Failed}}) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        if (c.status == 0)
            server.hold(20007);
        else
            server.reply(20007, c.status, c.body);
        std::vector<DailyLookup> answers;
        run(NewSaveLoadData::LoadDataDailyOnline(api(), savingUser(), [&](DailyLookup d) { answers.push_back(d); }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].outcome, c.outcome);
        // Holds for NoRecord as well: neither outcome may hand over a made-up day.
        EXPECT_FALSE(answers[0].record);
    }
}

}  // namespace
}  // namespace game::test
