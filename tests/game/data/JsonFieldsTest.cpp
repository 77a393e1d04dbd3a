// The JSON text form of the records: exact texts, defaults for absent keys, tolerant
// number reading and clean errors for malformed text.

#include "game/data/JsonFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/data/ApiRespons.h"
#include "game/data/CharacterHP.h"
#include "game/data/DailyTask.h"
#include "game/data/DatabaseDetailInformation.h"
#include "game/data/GameEnums.h"
#include "game/data/LoadingDataInfo.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerSelectionDetail.h"
#include "game/data/ResultDataGame.h"
#include "game/data/SunbunItem.h"

namespace game {
namespace {

// Fixes the JSON text that toJson writes for the records and what fromJson accepts in return. The
// writing tests compare whole strings, so key order, number form and array lengths are all part of
// the format. The reading tests cover defaults for absent or null keys, arrays of fixed length,
// tolerant numbers, and errors that carry the path of the bad value. A record takes part by
// listing its keys and members in a static fields() function, as ScanChoice does near the end.
std::string repeatJoined(const std::string& item, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + item;
    return s;
}

TEST(JsonText, DefaultProgressRecordIsExact) {
    const std::string zeros6 = repeatJoined("0", 6);
    // Only the first of the six characters starts at level 1 with 100.0 health, and only the first
    // area is open. Whole floats keep their ".0" and integers have none, so changing a field's
    // type changes this text.
    const std::string expected =
        "{\"UserCharacter\":[{\"Level\":1,\"Type\":0,\"TotalScanned\":0,\"HealthPoint\":100.0}," +
        repeatJoined("{\"Level\":0,\"Type\":0,\"TotalScanned\":0,\"HealthPoint\":0.0}", 5) + "]," +
        "\"UserPowerups\":[" + repeatJoined("{\"TypePower\":0,\"Unlocked\":false}", 10) + "]," +
        "\"UserTools\":[" + repeatJoined("{\"TypeTool\":0,\"Unlocked\":false,\"AddedItem\":0}", 26) + "]," +
        "\"Collections\":{\"Character\":[" + repeatJoined("0", 120) + "],\"Powerup\":[" + repeatJoined("0", 28) +
        "],\"Tools\":[" + repeatJoined("0", 52) + "]}," + "\"AreaUnlock\":[1,0,0]," +
        "\"AchivementUser\":{\"collectedSunbun\":[0,0],\"arenaPlayed\":[0,0,0],\"gadgetUsed\":[" +
        repeatJoined("0", 26) + "],\"playerUsed\":[" + zeros6 +
        "],\"s_characterCard\":0,\"s_toolsCard\":0,\"s_sideCharactedCard\":0,\"totalDistancePre\":0,"
        "\"totalDistanceFuture\":0,\"totalDistanceNow\":0,\"totalSunPre\":0,\"totalSunFuture\":0,\"totalSunNow\":0,"
        "\"highestScorePre\":0,\"highestScoreFuture\":0,\"highestScoreNow\":0}}";
    EXPECT_EQ(toJson(PlayerData(0)), expected);
}

TEST(JsonText, SmallRecordsAreExact) {
    PlayerSelectionDetail loadout;
    loadout.character_Id = 2;
    loadout.character_Level = 5;
    loadout.selection_tools = {3, 7};
    loadout.selectionTools_specials = {true, false};
    loadout.selectionArea = 1;
    EXPECT_EQ(toJson(loadout),
              R"({"character_Id":2,"character_Level":5,"selection_tools":[3,7],"selectionTools_specials":[true,false],"selectionArea":1})");
    // Empty lists are written as [] and not left out.
    EXPECT_EQ(toJson(PlayerSelectionDetail{}),
              R"({"character_Id":0,"character_Level":0,"selection_tools":[],"selectionTools_specials":[],"selectionArea":0})");

    ResultDataGame run;
    run.areaid = 1;
    run.totalScore = 25517;
    run.totalDistance = 1499.6f;  // a float prints as the float's shortest text, not its double expansion
    run.characterId = 3;
    run.totalSunbun = 42;
    run.totalGoldSunbun = 7;
    run.usedGadget = 2;
    // Held as a double, 1499.6f is 1499.5999755859375, so the text fails if the float is widened
    // before printing. durationPlay and isNewHighscore were never set and still appear with their
    // defaults.
    EXPECT_EQ(toJson(run),
              R"({"areaid":1,"totalScore":25517,"totalDistance":1499.6,"characterId":3,"durationPlay":0,"totalSunbun":42,"totalGoldSunbun":7,"usedGadget":2,"isNewHighscore":false})");

    EXPECT_EQ(toJson(CharacterHP{0.1f, 175}), R"({"currentHp":0.1,"maxHP":175.0})");
    // Arrays of fixed length are written with their zeros, while the open list scanDailyToolsnSide
    // starts empty.
    EXPECT_EQ(toJson(DailyTask::MissionDetail{}),
              R"({"distanceOneRun":0,"totalDistanceRun":0,"sunbunCollectedOneRun":[0,0],"totalSunbun":[0,0],"usedGaget":0,"totalPlayedArena":[0,0,0],"scannedCard":[0,0,0],"scanDailyToolsnSide":[]})");
    EXPECT_EQ(toJson(ApiRespons::SignInUpRespons{201, "e30="}), R"({"code":201,"data":"e30="})");
}

// Writing, reading and writing again gives the same text: every field is bound both ways.
template <class R>
void expectRoundTrip(const R& record) {
    // Comparing texts spares the records an equality operator. A field that is written but not
    // read back falls to its default in the second text, which shows only if the caller gave it
    // another value.
    std::string text = toJson(record);
    auto back = fromJson<R>(text);
    // A failure here returns from this helper only; the calling test goes on with its next record.
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(toJson(*back), text);
}

TEST(JsonText, EveryRecordRoundTrips) {
    PlayerData progress(0);
    progress.Collections->Character[17] = 1;
    // Index 51 is the last of 52, as 27 is for the powerup cards, 9 for UserPowerups and 25 for
    // UserTools, so an array that comes back too short loses a value.
    progress.Collections->Tools[51] = 1;
    progress.Collections->Powerup[27] = 1;
    (*progress.UserCharacter)[3] = {4, 2, 9, 137.5f};
    (*progress.UserPowerups)[9] = {1, true};
    (*progress.UserTools)[25] = {1, true, 6};
    (*progress.AreaUnlock)[1] = 1;
    progress.AchivementUser->gadgetUsed[25] = 3;
    progress.AchivementUser->highestScoreNow = 99999;
    expectRoundTrip(progress);

    ApiRespons::DefaultParameters login;
    login.name = "Bunny \xC3\xA9\xE6\x97\xA5";  // non-ASCII names survive
    login.user_key = "uk";
    login.access_token = "tok";
    login.save_data = "e30=";
    login.id = 12;
    login.area1 = 1;
    login.japan_version = true;
    login.DailyTask = {1, 5, 17, 33};
    login.FinishedDaily = {false, true, false, false};
    // The quote inside the second name must be escaped when written and restored when read.
    login.leaderboard = {{3, "a", 900, 1}, {12, "b\"q", 10, 2}};
    login.self_ranks = {12, "b", 10, 2};
    expectRoundTrip(login);
    // The same login once more, now nested as the data of a reply.
    expectRoundTrip(ApiRespons::DefaultRespons{200, login});
    expectRoundTrip(ApiRespons::LoginParameters{"gid", "a@b.c", "tok"});

    DailyTask::DailyMission mission;
    mission.allDailyMissionFinished[4] = true;
    mission.serverDailyMissionTask = {true, false, false, true};
    mission.idDailyMission = {5, 6, 7, 8};
    mission.dailyMissionDetail = {"Collect 10 Gold Sunbun in 1 Run", "b", "c", "d"};
    expectRoundTrip(mission);

    DailyTask::MissionDetail detail;
    detail.distanceOneRun = 1500;
    detail.scanDailyToolsnSide = {3, 190};
    expectRoundTrip(detail);

    DatabaseDetailInformation texts;
    texts.databaseKarakter = {{"TAKUMO", 0}};
    texts.databasePowerupCard = {{"Lulabel", 1, true, "n", "s"}};
    texts.databaseTools = {{"Warp Gate", "icon_warp", 1, "n", "s"}};
    expectRoundTrip(texts);
    expectRoundTrip(DatabaseInformation{{"x", "y"}});
    expectRoundTrip(LoadingDataInfo{42.5f, "1.5 MB", "3 MB", true});
    expectRoundTrip(SunbunItem{5, true});
    // 1234567890123 does not fit in 32 bits, so durationPlay must stay a 64-bit value both ways.
    expectRoundTrip(ResultDataGame{2, 5, 1.25f, 1, 1234567890123LL, 3, 4, 5, true});
}

TEST(JsonRead, AbsentKeysKeepConstructorDefaults) {
    auto noAchievements = fromJson<PlayerData>(R"({"AreaUnlock":[1,1,0]})");
    ASSERT_TRUE(noAchievements.ok()) << noAchievements.error().message;
    // The nested record must exist although its key is absent, since the next lines dereference
    // it.
    ASSERT_TRUE(noAchievements->AchivementUser);
    EXPECT_EQ(toJson(*noAchievements->AchivementUser), toJson(PlayerData::Achivement{}));
    EXPECT_EQ(*noAchievements->AreaUnlock, (std::vector<std::int32_t>{1, 1, 0}));
    EXPECT_EQ(noAchievements->Collections->Character.size(), 120u);
    EXPECT_EQ(noAchievements->UserTools->size(), 26u);

    auto partial = fromJson<PlayerData::Achivement>(R"({"totalSunPre":4})");
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial->gadgetUsed, std::vector<std::int32_t>(26, 0));
    EXPECT_EQ(partial->totalSunPre, 4);

    // A null object counts like an absent key: data keeps its defaults and the reply is still
    // valid.
    auto reply = fromJson<ApiRespons::DefaultRespons>(R"({"code":201,"data":null})");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->data.id, 0);
    EXPECT_TRUE(reply->data.leaderboard.empty());

    // The null list keeps its 26 default entries. The Tools list that is given replaces the
    // default whole and ends with one entry, not 52.
    auto nullList = fromJson<PlayerData>(R"({"UserTools":null,"Collections":{"Tools":[1]}})");
    ASSERT_TRUE(nullList.ok());
    EXPECT_EQ(nullList->UserTools->size(), 26u);
    EXPECT_EQ(nullList->Collections->Tools, std::vector<std::int32_t>{1});
    EXPECT_EQ(nullList->Collections->Character.size(), 120u);  // nested absent keys too
}

// Arrays whose length is part of the record keep it whatever the text carries, so the
// daily rules and the records panel can index them; lists take the text's length.
TEST(JsonRead, FixedArraysKeepTheirLength) {
    using Read = std::function<std::vector<int>(const std::string&)>;
    // Joins a reader and a member picker into one function from text to ints. Its result type Read
    // hides the record type, so rows about three different records fit into one table.
    auto arrayOf = [](auto readRecord, auto member) -> Read {
        return [=](const std::string& text) {
            auto record = readRecord(text);
            if (!record.ok()) {
                // The fatal ASSERT macros need a function that returns void; this lambda returns a
                // vector, so it records the failure and hands back an empty one.
                ADD_FAILURE() << text << " -> " << record.error().message;
                return std::vector<int>{};
            }
            // The pickers return copies; binding the copy to a const reference keeps it alive
            // until the vector below is built.
            const auto& values = member(record.value());
            // Copying element by element turns numbers and true/false alike into int, so one
            // comparison serves both kinds.
            return std::vector<int>(values.begin(), values.end());
        };
    };
    auto day = [](const std::string& t) { return fromJson<DailyTask::MissionDetail>(t); };
    auto mission = [](const std::string& t) { return fromJson<DailyTask::DailyMission>(t); };
    auto progress = [](const std::string& t) { return fromJson<PlayerData>(t); };
    using D = DailyTask::MissionDetail;
    struct Case {
        const char* key;
        size_t length;
        bool flags;     // elements are true/false rather than numbers
        bool inRecords; // the key sits under "AchivementUser" of the progress record
        Read read;
    } cases[] = {
        {"sunbunCollectedOneRun", 2, false, false, arrayOf(day, [](const D& d) { return d.sunbunCollectedOneRun; })},
        {"totalSunbun", 2, false, false, arrayOf(day, [](const D& d) { return d.totalSunbun; })},
        {"totalPlayedArena", 3, false, false, arrayOf(day, [](const D& d) { return d.totalPlayedArena; })},
        {"scannedCard", 3, false, false, arrayOf(day, [](const D& d) { return d.scannedCard; })},
        {"allDailyMissionFinished", 33, true, false,
         arrayOf(mission, [](const DailyTask::DailyMission& m) { return m.allDailyMissionFinished; })},
        {"collectedSunbun", 2, false, true,
         arrayOf(progress, [](const PlayerData& p) { return p.AchivementUser->collectedSunbun; })},
        {"arenaPlayed", 3, false, true,
         arrayOf(progress, [](const PlayerData& p) { return p.AchivementUser->arenaPlayed; })},
        {"gadgetUsed", 26, false, true,
         arrayOf(progress, [](const PlayerData& p) { return p.AchivementUser->gadgetUsed; })},
        {"playerUsed", 6, false, true,
         arrayOf(progress, [](const PlayerData& p) { return p.AchivementUser->playerUsed; })},
    };
    for (const Case& c : cases) {
        // Empty, one short and two too many: for a length of 3 that gives arrays of 0, 2 and 5
        // elements.
        for (size_t given : {size_t{0}, c.length - 1, c.length + 2}) {
            std::string items;
            // Starts as all zeros, which is what positions missing from the text must be padded
            // with.
            std::vector<int> expected(c.length, 0);
            for (size_t i = 0; i < given; ++i) {
                // Values count up from 7, so none looks like padding and a shifted element shows.
                // For length 3, five given elements 7 to 11 must read as {7, 8, 9}, and two must
                // read as {7, 8, 0}.
                items += (i ? "," : "") + (c.flags ? std::string("true") : std::to_string(i + 7));
                // Elements beyond the fixed length go into the text but not into the expectation,
                // as they must be dropped.
                if (i < c.length) expected[i] = c.flags ? 1 : static_cast<int>(i + 7);
            }
            std::string text = "{\"" + std::string(c.key) + "\":[" + items + "]}";
            if (c.inRecords) text = "{\"AchivementUser\":" + text + "}";
            EXPECT_EQ(c.read(text), expected) << text;
        }
    }

    // The opposite rule for open lists: all four elements stay, although the default list is
    // empty.
    auto lists = fromJson<DailyTask::MissionDetail>(R"({"scanDailyToolsnSide":[5,6,7,8]})");
    ASSERT_TRUE(lists.ok());
    EXPECT_EQ(lists->scanDailyToolsnSide, (std::vector<std::int32_t>{5, 6, 7, 8}));
    // AreaUnlock has three entries by default, yet a fourth in the text is kept.
    auto areas = fromJson<PlayerData>(R"({"AreaUnlock":[1,1,1,1]})");
    ASSERT_TRUE(areas.ok());
    EXPECT_EQ(areas->AreaUnlock->size(), 4u);
}

TEST(JsonRead, UnknownKeysAreIgnoredAndNumbersAreTolerant) {
    // 20.0 is accepted for an integer because it has no fraction, and 400 without a decimal point
    // is accepted for a float. The nested value under the unknown key is skipped whole.
    auto hp = fromJson<PlayerData::KarakterUnlock>(
        R"({"Level":20.0,"extra":{"deep":[1,2]},"TotalScanned":3,"HealthPoint":400})");
    ASSERT_TRUE(hp.ok()) << hp.error().message;
    EXPECT_EQ(hp->Level, 20);
    EXPECT_EQ(hp->TotalScanned, 3);
    EXPECT_EQ(hp->HealthPoint, 400.0f);

    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so reading it
    // through a double would give ...992.
    auto big = fromJson<ResultDataGame>(R"({"durationPlay":9007199254740993,"totalDistance":1e3})");
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big->durationPlay, 9007199254740993LL);
    EXPECT_EQ(big->totalDistance, 1000.0f);

    // The largest int64 is about 9.22e18, so 9.3e18 is out of range. The areaid beside it is
    // valid, as the next read proves, so the refusal comes from durationPlay.
    auto edge = fromJson<ResultDataGame>(R"({"areaid":-2147483648.0,"durationPlay":9.3e18})");
    EXPECT_FALSE(edge.ok());  // beyond int64: refused, not wrapped
    auto low = fromJson<ResultDataGame>(R"({"areaid":-2147483648.0})");
    ASSERT_TRUE(low.ok());
    // The lowest 32-bit value, written with a decimal point, is still in range.
    EXPECT_EQ(low->areaid, -2147483648LL);
}

TEST(JsonRead, MalformedTextIsAnErrorNamingTheKey) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Paths join keys with dots and put element indices in brackets. 4294967296 is 2^32 and would
    // wrap to 0 in 32 bits, 2147483648.0 is one above the largest int32, and 1e300 is beyond the
    // range of a float. A fraction is not rounded to an integer, and 1 does not pass for true.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{\"UserCharacter\":[", "not valid JSON"},
        {"[1,2,3]", "must be a JSON object"},
        {"null", "must be a JSON object"},
        {"{\"AreaUnlock\":5}", "AreaUnlock"},
        {"{\"UserCharacter\":[{},{\"Level\":\"x\"}]}", "UserCharacter[1].Level"},
        {"{\"UserCharacter\":[{\"Level\":1.5}]}", "UserCharacter[0].Level"},
        {"{\"UserPowerups\":[{\"Unlocked\":1}]}", "UserPowerups[0].Unlocked"},
        {"{\"Collections\":{\"Tools\":[1,\"1\"]}}", "Collections.Tools[1]"},
        {"{\"AreaUnlock\":[4294967296]}", "AreaUnlock[0]"},
        {"{\"AreaUnlock\":[2147483648.0]}", "AreaUnlock[0]"},
        {"{\"UserCharacter\":[{\"HealthPoint\":1e300}]}", "UserCharacter[0].HealthPoint"},
        {"{\"AchivementUser\":[]}", "AchivementUser"},
    };
    // Outside text nesting far deeper than any record: refused before a tree is
    // built (copying such a tree recursively exhausted the stack).
    const std::string deep = "{\"Unknown\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    {
        // The second argument is the name that the error message starts with, checked for the
        // other texts in the loop below.
        auto r = fromJson<PlayerData>(deep, "PlayerData");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message.find("deeper than 256 levels"), std::string::npos) << r.error().message;
    }
    for (const Case& c : cases) {
        auto r = fromJson<PlayerData>(c.text, "PlayerData");
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().message.find(c.mentions), std::string::npos) << c.text << " -> " << r.error().message;
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(r.error().message.rfind("PlayerData: ", 0), 0u) << r.error().message;
    }
}

// Records of other subsystems may hold enumerations: they travel as integers.
struct ScanChoice {
    CardType kind = CardType::Karakter;
    ListToolsEnum gadget = ListToolsEnum::None;

    // Ties each JSON key to a pointer to its member. The keys are written in the order given here,
    // so swapping the two entries changes the text expected below.
    static constexpr auto fields() {
        return std::tuple{field("kind", &ScanChoice::kind), field("gadget", &ScanChoice::gadget)};
    }
};

TEST(JsonText, EnumerationsAreIntegers) {
    // Other is written as 2 and SPEEDUPSPECIAL as 27, so reordering either enumeration would
    // change the meaning of texts already stored.
    EXPECT_EQ(toJson(ScanChoice{CardType::Other, ListToolsEnum::SPEEDUPSPECIAL}), R"({"kind":2,"gadget":27})");
    // Enumerations follow the same tolerant rule as integers: 1.0 is read as 1, which is Tools.
    auto back = fromJson<ScanChoice>(R"({"kind":1.0,"gadget":26})");
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->kind, CardType::Tools);
    EXPECT_EQ(back->gadget, ListToolsEnum::MedPack);
    // The name of an enumerator is not accepted as text, only its number.
    EXPECT_FALSE(fromJson<ScanChoice>(R"({"kind":"Tools"})").ok());
}

TEST(JsonText, InvalidUtf8InAStringDoesNotThrow) {
    // The bytes FF and FE never occur in valid UTF-8, so the name cannot be written as it stands.
    ApiRespons::LoginParameters account{"\xFF\xFE", "a", "b"};
    std::string text;
    EXPECT_NO_THROW(text = toJson(account));
    // The text written must itself be readable again; what became of the bad bytes is left open.
    EXPECT_TRUE(fromJson<ApiRespons::LoginParameters>(text).ok()) << text;
}

}  // namespace
}  // namespace game
