// The progress record: default progress, the recount operations, and the sharing
// constructor used by the local save file.

#include "game/data/PlayerData.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "engine/core/Log.h"

namespace game {
namespace {

// Checks PlayerData's starting values, its two ways of copying and the two recounts that turn
// owned cards into character and gadget state. UpdateLevel reads Collections->Character, 20 cards
// to a character, and works out Level and HealthPoint afresh; UpdateTools reads
// Collections->Tools, two cards to a gadget, and adds to what is already there. The tables use
// lists of the normal length, the last tests lists whose lengths no longer agree. Where log text
// matters, the LogCapture is created before the call whose messages are checked.
TEST(PlayerDataDefault, NewPlayerHasTakumoAndTheFirstAreaOnly) {
    sb::LogCapture log;
    PlayerData data(0);

    EXPECT_TRUE(log.contains("Clear COLLECTABLE"));
    ASSERT_EQ(data.UserCharacter->size(), 6u);
    EXPECT_EQ((*data.UserCharacter)[0].Level, 1);
    EXPECT_EQ((*data.UserCharacter)[0].HealthPoint, 100.0f);
    for (size_t c = 1; c < 6; ++c) {
        EXPECT_EQ((*data.UserCharacter)[c].Level, 0) << c;
        EXPECT_EQ((*data.UserCharacter)[c].HealthPoint, 0.0f) << c;
    }
    EXPECT_EQ(data.UserPowerups->size(), 10u);
    EXPECT_EQ(data.UserTools->size(), 26u);
    EXPECT_EQ(*data.AreaUnlock, (std::vector<std::int32_t>{1, 0, 0}));
    EXPECT_EQ(data.Collections->Character, std::vector<std::int32_t>(120, 0));
    EXPECT_EQ(data.Collections->Tools, std::vector<std::int32_t>(52, 0));
    EXPECT_EQ(data.Collections->Powerup, std::vector<std::int32_t>(28, 0));
    ASSERT_TRUE(data.AchivementUser);
    EXPECT_EQ(data.AchivementUser->collectedSunbun.size(), 2u);
    EXPECT_EQ(data.AchivementUser->arenaPlayed.size(), 3u);
    EXPECT_EQ(data.AchivementUser->gadgetUsed.size(), 26u);
    EXPECT_EQ(data.AchivementUser->playerUsed.size(), 6u);
}

// shareListsOf returns a record that points at the same lists, so a write through either side
// shows on the other. The achievements are left out: the new record's pointer is null, and the
// source keeps its own.
TEST(PlayerDataCopy, SharedCopySeesTheSameListsAndHasNoAchievements) {
    PlayerData source(0);
    PlayerData shared = PlayerData::shareListsOf(source);

    EXPECT_EQ(shared.AchivementUser, nullptr);
    (*shared.UserCharacter)[2].Level = 7;
    (*shared.UserPowerups)[1].Unlocked = true;
    (*shared.UserTools)[3].TypeTool = 1;
    shared.Collections->Character[40] = 1;
    (*source.AreaUnlock)[2] = 1;  // and the other way round

    EXPECT_EQ((*source.UserCharacter)[2].Level, 7);
    EXPECT_TRUE((*source.UserPowerups)[1].Unlocked);
    EXPECT_EQ((*source.UserTools)[3].TypeTool, 1);
    EXPECT_EQ(source.Collections->Character[40], 1);
    EXPECT_EQ((*shared.AreaUnlock)[2], 1);
    EXPECT_NE(source.AchivementUser, nullptr);
}

// Copying with = duplicates the lists and the achievements behind the pointers. A copy that took
// over the pointers alone would fail all three checks on the source.
TEST(PlayerDataCopy, OrdinaryCopyIsIndependent) {
    PlayerData source(0);
    PlayerData copy = source;
    copy.Collections->Character[0] = 1;
    (*copy.UserCharacter)[0].Level = 9;
    copy.AchivementUser->totalSunPre = 5;

    EXPECT_EQ(source.Collections->Character[0], 0);
    EXPECT_EQ((*source.UserCharacter)[0].Level, 1);
    EXPECT_EQ(source.AchivementUser->totalSunPre, 0);
}

struct LevelCase {
    const char* name;
    std::vector<int> ownedCards;
    std::array<int, 6> level;
    std::array<float, 6> health;
    bool takumoDefaulted;
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateLevelCases : public ::testing::TestWithParam<LevelCase> {};

// Level is the number of owned cards among a character's 20. Health starts at 100, and an owned
// card adds 5, 10, 15, 20 or 25 by its place in its group of five: cards 20 and 24 are first and
// fifth for character 1, giving level 2 and 100 + 5 + 25 = 130. A character without cards gets 0
// for both, except character 0, which falls back to level 1 and 100 health.
TEST_P(UpdateLevelCases, LevelAndHealthFollowTheOwnedCards) {
    const LevelCase& tc = GetParam();
    PlayerData data(0);
    (*data.UserCharacter)[4].Level = 13;  // stale values are recounted, not kept
    (*data.UserCharacter)[4].HealthPoint = 300;
    for (int id : tc.ownedCards) data.Collections->Character[id] = 1;

    sb::LogCapture log;
    PlayerData& result = PlayerData::UpdateLevel(data);

    EXPECT_EQ(&result, &data);
    for (size_t c = 0; c < 6; ++c) {
        EXPECT_EQ((*data.UserCharacter)[c].Level, tc.level[c]) << "character " << c;
        EXPECT_EQ((*data.UserCharacter)[c].HealthPoint, tc.health[c]) << "character " << c;
    }
    // Depends on character 0 alone: card 119 gives the last character a level, yet the default is
    // still logged because Takumo owns nothing.
    EXPECT_EQ(log.contains("TAKUMO LEVEL 0 SET DEFAULT 1"), tc.takumoDefaulted);
}

std::vector<int> allCharacterCards() {
    std::vector<int> ids;
    for (int i = 0; i < 120; ++i) ids.push_back(i);
    return ids;
}

// With all 120 cards, each of a character's four groups adds 5 + 10 + 15 + 20 + 25 = 75, so health
// is 100 + 300 = 400.
INSTANTIATE_TEST_SUITE_P(
    Cards, UpdateLevelCases,
    ::testing::Values(
        LevelCase{"none", {}, {1, 0, 0, 0, 0, 0}, {100, 0, 0, 0, 0, 0}, true},
        LevelCase{"fourthOfGroup", {3}, {1, 0, 0, 0, 0, 0}, {120, 0, 0, 0, 0, 0}, false},
        LevelCase{"firstAndFifthOfKoruma", {20, 24}, {1, 2, 0, 0, 0, 0}, {100, 130, 0, 0, 0, 0}, true},
        LevelCase{"wholeFirstGroup", {0, 1, 2, 3, 4}, {5, 0, 0, 0, 0, 0}, {175, 0, 0, 0, 0, 0}, false},
        LevelCase{"secondGroupRestartsBonus", {5, 9}, {2, 0, 0, 0, 0, 0}, {130, 0, 0, 0, 0, 0}, false},
        LevelCase{"lastCardOfPirika", {119}, {1, 0, 0, 0, 0, 1}, {100, 0, 0, 0, 0, 125}, true},
        LevelCase{"everything", allCharacterCards(), {20, 20, 20, 20, 20, 20}, {400, 400, 400, 400, 400, 400}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateLevel, LogsEveryOwnedCard) {
    PlayerData data(0);
    data.Collections->Character[3] = 1;
    data.Collections->Character[24] = 1;
    sb::LogCapture log;
    PlayerData::UpdateLevel(data);
    EXPECT_TRUE(log.contains("UPDATE PLAYER HP 120 with id 3 characterID 0"));
    EXPECT_TRUE(log.contains("UPDATE PLAYER HP 125 with id 24 characterID 1"));
}

struct ToolsCase {
    const char* name;
    std::vector<int> ownedCards;  // card numbers 120..171
    int gadgetIndex;
    int typeTool;
    int addedItemPerRun;
    friend void PrintTo(const ToolsCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateToolsCases : public ::testing::TestWithParam<ToolsCase> {};

TEST_P(UpdateToolsCases, OwnedCardsUnlockTheirGadget) {
    const ToolsCase& tc = GetParam();
    PlayerData data(0);
    // Tool card numbers continue after the 120 character cards, while the list starts at 0: card
    // 171 is slot 51, the second card of gadget 25.
    for (int id : tc.ownedCards) data.Collections->Tools[id - 120] = 1;

    PlayerData::UpdateTools(data);
    const auto& tool = (*data.UserTools)[tc.gadgetIndex];
    EXPECT_TRUE(tool.Unlocked);
    EXPECT_EQ(tool.TypeTool, tc.typeTool);
    EXPECT_EQ(tool.AddedItem, tc.addedItemPerRun);

    PlayerData::UpdateTools(data);  // nothing is reset: AddedItem keeps growing
    EXPECT_EQ(tool.AddedItem, 2 * tc.addedItemPerRun);

    for (size_t g = 0; g < data.UserTools->size(); ++g) {
        if (static_cast<int>(g) == tc.gadgetIndex) continue;
        EXPECT_FALSE((*data.UserTools)[g].Unlocked) << g;
        EXPECT_EQ((*data.UserTools)[g].AddedItem, 0) << g;
    }
}

// The even slot is the normal card and the odd one the special. Owning the special sets TypeTool
// to 1, with or without the normal one; the normal alone leaves it 0.
INSTANTIATE_TEST_SUITE_P(Cards, UpdateToolsCases,
                         ::testing::Values(ToolsCase{"bothEditions", {120, 121}, 0, 1, 2},
                                           ToolsCase{"specialOnly", {121}, 0, 1, 1},
                                           ToolsCase{"normalOnly", {120}, 0, 0, 1},
                                           ToolsCase{"lastSpecial", {171}, 25, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// UpdateTools acts on owned cards and does not undo earlier results, so a gadget unlocked by slot
// 1 stays unlocked, with its type, after the slot goes back to 0.
TEST(UpdateTools, LosingACardDoesNotRelockTheGadget) {
    PlayerData data(0);
    data.Collections->Tools[1] = 1;
    PlayerData::UpdateTools(data);
    data.Collections->Tools[1] = 0;
    sb::LogCapture log;
    PlayerData::UpdateTools(data);
    EXPECT_TRUE((*data.UserTools)[0].Unlocked);
    EXPECT_EQ((*data.UserTools)[0].TypeTool, 1);
    EXPECT_FALSE(log.contains("ID 1 IS TRUE!"));
}

// Saves whose list lengths break the cards-per-entry ratio: the recount stops where
// either list ends and says so, and never touches memory past an end (the sanitizer
// build turns an over-read into a failure).
TEST(RecountWithBrokenRatio, StopsAtTheShorterList) {
    PlayerData data(0);
    data.Collections->Character.assign(140, 0);
    data.Collections->Character[121] = 1;  // would be a seventh character
    data.Collections->Character[45] = 1;
    data.Collections->Tools.assign(60, 1);

    sb::LogCapture log;
    PlayerData::UpdateLevel(data);
    PlayerData::UpdateTools(data);

    // Card 45 belongs to character 45 / 20 = 2 and is first in its group (45 % 5 = 0), so it adds
    // 5 to 100.
    EXPECT_EQ((*data.UserCharacter)[2].Level, 1);
    EXPECT_EQ((*data.UserCharacter)[2].HealthPoint, 105.0f);
    EXPECT_EQ(data.UserCharacter->size(), 6u);
    EXPECT_EQ(data.UserTools->size(), 26u);
    // Slots 50 and 51 still count for the last gadget; slot 52 would need a 27th, so the recount
    // ends before it.
    EXPECT_EQ((*data.UserTools)[25].AddedItem, 2);
    EXPECT_FALSE(log.contains("ID 52 IS TRUE!"));
    size_t warnings = 0;
    for (const auto& e : log.entries()) warnings += e.level == sb::LogLevel::Warning;
    EXPECT_EQ(warnings, 2u);
}

TEST(RecountWithBrokenRatio, ShortOrEmptyRecordListsAreSafe) {
    PlayerData data(0);
    // With no characters there is not even an entry 0 to take Takumo's default level, and
    // UpdateLevel must leave the list empty.
    data.UserCharacter->clear();
    data.UserTools->resize(1);
    data.Collections->Character.assign(120, 1);
    data.Collections->Tools.assign(52, 1);

    sb::LogCapture log;
    PlayerData::UpdateLevel(data);
    PlayerData::UpdateTools(data);
    EXPECT_TRUE(data.UserCharacter->empty());
    EXPECT_EQ((*data.UserTools)[0].AddedItem, 2);

    PlayerData fewer(0);
    fewer.Collections->Character.resize(30, 0);  // 1.5 characters' worth of slots
    // Character 1 has 10 of its 20 slots here. Card 25 lies in the part that exists, so it still
    // counts: level 1 and 100 + 5 health.
    fewer.Collections->Character[25] = 1;
    PlayerData::UpdateLevel(fewer);
    EXPECT_EQ((*fewer.UserCharacter)[1].Level, 1);
    EXPECT_EQ((*fewer.UserCharacter)[1].HealthPoint, 105.0f);
}

}  // namespace
}  // namespace game
