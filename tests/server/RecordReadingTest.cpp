// The one-pass reading of posted records (progress record, day's progress) against
// the tree reading it stands in for: every text must give the same record, or the
// same error, so the server's checks accept and refuse exactly what they did.

#include "game/data/ApiRespons.h"
#include "game/data/DailyTask.h"
#include "game/data/JsonFields.h"
#include "game/data/PlayerData.h"

#include <gtest/gtest.h>

#include <string>

namespace server::test {
namespace {

// leftToTree: a good text that the one pass hands to the tree reading (a key twice).
template <class R>
void expectSameReading(const std::string& text, bool leftToTree = false) {
    auto tree = game::fromJson<R>(text, "rec");
    auto streamed = game::fromJsonStreamed<R>(text, "rec");
    R alone{};
    EXPECT_EQ(game::json_detail::readStreamed(text, alone), tree.ok() && !leftToTree)
        << "the one pass alone reads every good text: " << text.substr(0, 200);
    ASSERT_EQ(tree.ok(), streamed.ok()) << text.substr(0, 200) << "\n"
                                        << (tree.ok() ? streamed.error().message : tree.error().message);
    if (tree.ok()) {
        EXPECT_EQ(game::toJson(*streamed), game::toJson(*tree)) << text.substr(0, 200);
    } else {
        EXPECT_EQ(streamed.error().message, tree.error().message) << text.substr(0, 200);
    }
}

TEST(RecordReadingTest, DaysProgressTextsReadAsTheTreeReadsThem) {
    const std::string full = game::toJson(game::DailyTask::MissionDetail{});
    const char* texts[] = {
        R"({"distanceOneRun":5,"totalDistanceRun":7,"sunbunCollectedOneRun":[1,2],"totalSunbun":[3,4],"usedGaget":2,"totalPlayedArena":[1,0,2],"scannedCard":[0,1,0],"scanDailyToolsnSide":[121,180]})",
        R"({"scanDailyToolsnSide":[9],"usedGaget":1,"distanceOneRun":3})",  // another order, keys left out
        R"({})",
        R"({"sunbunCollectedOneRun":[5]})",               // a fixed array padded ...
        R"({"totalPlayedArena":[1,2,3,4,5]})",            // ... and trimmed
        R"({"totalSunbun":[null,7],"distanceOneRun":null})",  // null keeps the default
        R"({"distanceOneRun":100.0,"usedGaget":1e2,"totalDistanceRun":-0})",  // whole numbers written as floats
        R"({"distanceOneRun":100.5})",
        R"({"distanceOneRun":2147483647,"usedGaget":-2147483648})",
        R"({"distanceOneRun":2147483648})",
        R"({"distanceOneRun":-2147483649})",
        R"({"distanceOneRun":18446744073709551616})",  // past 64 bits: a float to the parser
        R"({"distanceOneRun":1e400})",
        R"({"distanceOneRun":"5"})",
        R"({"distanceOneRun":true})",
        R"({"distanceOneRun":[5]})",
        R"({"totalSunbun":{"0":1}})",
        R"({"totalSunbun":[1,"2"]})",
        R"({"totalSunbun":[[1],2]})",
        R"({"scanDailyToolsnSide":5})",
        R"({"unknown":{"deep":[1,{"x":[[],{}]}],"more":null},"usedGaget":4,"other":[true,"s"]})",
        R"({"usedGaget":6} )",
        R"({"usedGaget":6}{})",
        R"({"usedGaget":6)",
        R"({"usedGaget":6,})",
        R"([{"usedGaget":6}])",
        R"(7)",
        R"("text")",
        R"(null)",
        "",
        "{\"k\xC3\":1}",  // a key that is not UTF-8
        R"({"usedGaget":01})",
        R"({/*c*/"usedGaget":1})",
    };
    expectSameReading<game::DailyTask::MissionDetail>(full);
    // Good texts read the tree way: a key given twice (the last one counts), and what
    // records are never written with (a byte-order mark, a float that underflows).
    for (const char* left : {R"({"usedGaget":1,"usedGaget":2})", R"({"usedGaget":1,"usedGaget":null})",
                             R"({"usedGaget":"x","usedGaget":3})", "\xEF\xBB\xBF{\"usedGaget\":6}",
                             R"({"usedGaget":1e-400})"}) {
        expectSameReading<game::DailyTask::MissionDetail>(left, true);
    }
    for (const char* t : texts) expectSameReading<game::DailyTask::MissionDetail>(t);
    // Nesting inside a key the record does not have: read in the one pass up to the
    // limit; beyond it refused, never handed to the tree (which would recurse as deep),
    // whether the one pass stops at the depth or earlier (a \u escape).
    auto nested = [](size_t depth, const char* before) {
        return std::string("{") + before + "\"x\":" + std::string(depth, '[') + std::string(depth, ']') +
               ",\"usedGaget\":9}";
    };
    expectSameReading<game::DailyTask::MissionDetail>(nested(game::kMaxJsonNesting - 1, ""));
    for (const char* before : {"", "\"a\":\"\\u0041\","}) {
        auto refused = game::fromJsonStreamed<game::DailyTask::MissionDetail>(nested(5000, before), "data");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message,
                  "data: the text nests arrays or objects deeper than 256 levels; send the record's JSON object");
    }
    EXPECT_TRUE(game::fromJsonStreamed<game::DailyTask::MissionDetail>(
                    "{\"x\":\"" + std::string(5000, '[') + "\",\"usedGaget\":9}").ok())
        << "brackets inside a string do not nest";
}

TEST(RecordReadingTest, ProgressRecordTextsReadAsTheTreeReadsThem) {
    game::PlayerData played(0);
    (*played.UserCharacter)[2].Level = 7;
    (*played.UserCharacter)[2].HealthPoint = 12.5f;
    (*played.UserTools)[25].AddedItem = 3;
    played.Collections->Tools[51] = 1;
    played.AchivementUser->gadgetUsed[4] = 99;
    played.AchivementUser->highestScoreNow = 123456;
    const std::string texts[] = {
        game::toJson(game::PlayerData{}),
        game::toJson(played),
        R"({"UserCharacter":[{"Level":3,"HealthPoint":1}],"AreaUnlock":[1]})",  // lists keep the length given
        R"({"UserCharacter":[null,{"Level":2}],"UserTools":[]})",
        R"({"UserCharacter":null,"Collections":null,"AchivementUser":null})",
        R"({"Collections":{"Character":[1,0,1]},"AchivementUser":{"gadgetUsed":[1,2],"playerUsed":[1,2,3,4,5,6,7,8]}})",
        R"({"UserCharacter":[{"HealthPoint":3.4028235e38}]})",
        R"({"UserCharacter":[{"HealthPoint":3.5e38}]})",
        R"({"UserCharacter":[{"HealthPoint":"1"}]})",
        R"({"UserCharacter":{"Level":1}})",
        R"({"UserCharacter":[[1]]})",
        R"({"UserCharacter":[5]})",
        R"({"Collections":[1,2]})",
        R"({"Collections":3})",
        R"({"UserPowerups":[{"Unlocked":1}]})",
        R"({"UserPowerups":[{"Unlocked":true,"TypePower":1.0}]})",
        R"({"AreaUnlock":[1,0,0],"extra":{"UserCharacter":[{"Level":"deep keys are not the record's"}]}})",
    };
    for (const std::string& t : texts) expectSameReading<game::PlayerData>(t);
    expectSameReading<game::PlayerData>(
        R"({"AchivementUser":{"totalDistancePre":5},"AchivementUser":{"totalSunNow":2}})", true);  // the last, alone
}

TEST(RecordReadingTest, TextFieldsReadAsTheTreeReadsThem) {
    const char* texts[] = {
        R"({"name":"Bunny","user_key":"k","id":3,"area0":2})",
        R"({"name":"tab\tquote\"slash\\\/ \b\f\r\n end"})",
        R"({"name":"\ud83d"})",   // half a surrogate pair
        R"({"name":"\x"})",
        "{\"name\":\"\xFF\"}",    // a byte that is not UTF-8
        "{\"name\":\"a\nb\"}",    // a raw control character
        R"({"name":5})",
        R"({"DailyTask":[1,2,3,4],"FinishedDaily":[true,false],"self_ranks":{"name":"x","ranks":2}})",
        R"({"FinishedDaily":[1]})",
        R"({"leaderboard":[{"id":1},null,{"game_total":2.0}]})",
    };
    for (const char* t : texts) expectSameReading<game::ApiRespons::DefaultParameters>(t);
    expectSameReading<game::ApiRespons::DefaultParameters>(R"({"name":"\u00e9 \ud83d\ude00"})", true);  // \u: the tree's
}

}  // namespace
}  // namespace server::test
