// The autoplay's choices and report that need no scene: the loadout drawn among what
// the player has open, and the line written for a run.
#include <gtest/gtest.h>

#include <set>

#include "game/autoplay/Autoplay.h"

namespace {

using game::PlayerData;

// 300 draws are gathered into sets and compared with exactly what is open, so the test fails both
// when a closed item turns up and when an open one is not drawn.
TEST(AutoplayLoadout, DrawsOnlyWhatThePlayerHasOpen) {
    PlayerData p;  // nothing open
    (*p.UserCharacter)[2].Level = 3;
    (*p.UserCharacter)[4].Level = 1;
    (*p.AreaUnlock)[0] = (*p.AreaUnlock)[2] = 1;
    (*p.UserTools)[2].Unlocked = true;   // gadget 3
    (*p.UserTools)[6].Unlocked = true;   // gadget 7, special edition
    (*p.UserTools)[6].TypeTool = 1;
    (*p.UserTools)[9].TypeTool = 1;      // gadget 10: special, but not owned
    // One dice is carried through the whole loop, so the draws differ from one another; a new dice
    // per round could repeat the same draw.
    game::PilotDice dice(9);
    std::set<int> characters, areas, gadgets;
    std::set<size_t> counts;
    for (int i = 0; i < 300; ++i) {
        const game::PlayerSelectionDetail d = game::chooseLoadout(p, dice);
        characters.insert(d.character_Id);
        areas.insert(d.selectionArea);
        EXPECT_EQ(d.character_Level, (*p.UserCharacter)[size_t(d.character_Id)].Level);
        // An ASSERT, because the loop below reads both lists at the same index.
        ASSERT_EQ(d.selection_tools.size(), d.selectionTools_specials.size());
        counts.insert(d.selection_tools.size());
        // A set drops repeats, so equal sizes mean that no gadget was drawn twice in this loadout.
        std::set<int> distinct(d.selection_tools.begin(), d.selection_tools.end());
        EXPECT_EQ(distinct.size(), d.selection_tools.size());
        for (size_t t = 0; t < d.selection_tools.size(); ++t) {
            gadgets.insert(d.selection_tools[t]);
            // Gadget numbers are the index in UserTools plus one: UserTools[6] is gadget 7, the
            // one open gadget with TypeTool 1.
            EXPECT_EQ(d.selectionTools_specials[t], d.selection_tools[t] == 7);
        }
    }
    EXPECT_EQ(characters, (std::set<int>{2, 4}));
    EXPECT_EQ(areas, (std::set<int>{0, 2}));
    EXPECT_EQ(gadgets, (std::set<int>{3, 7}));
    // Two gadgets are open, so a loadout holds none, one or both of them.
    EXPECT_EQ(counts, (std::set<size_t>{0, 1, 2})) << "as many as are open, at most three";
}

TEST(AutoplayLoadout, ANewPlayersRecordGivesTakumoInTheFirstArea) {
    game::PilotDice dice(1);
    // Both ways of constructing a record must lead to the same first loadout.
    for (const PlayerData& p : {PlayerData(), PlayerData(0)}) {
        const game::PlayerSelectionDetail d = game::chooseLoadout(p, dice);
        EXPECT_EQ(d.character_Id, 0);
        EXPECT_EQ(d.selectionArea, 0);
        EXPECT_TRUE(d.selection_tools.empty());
    }
}

TEST(AutoplayLine, NamesEveryFigureInOrder) {
    game::AutoplayRun r;
    r.run = 3;
    r.era = 1;
    r.character = 4;
    r.distance = "1234.5";
    r.snacks = 87;
    r.golden = 6;
    r.gadgets = 2;
    r.hits = 10;
    r.score = 21163;
    r.newArea = 1;
    r.seconds = 97.25;
    // The distance is text and is copied as it stands. The seconds get one decimal: 97.25 is exact
    // in binary, a tie, and rounds to the even digit, 97.2.
    EXPECT_EQ(game::autoplayLine(r), "autoplay run=3 era=1 character=4 distance=1234.5 snacks=87 golden=6 gadgets=2 "
                                     "hits=10 score=21163 new_area=1 seconds=97.2");
}

}  // namespace
