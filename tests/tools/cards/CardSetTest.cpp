// The card numbering the pictures are drawn from: kinds, owners, names and places,
// worked out by hand from the numbering shared with the scanner and the progress record.
#include "tools/cards/CardSet.h"

#include <gtest/gtest.h>

namespace cards {
namespace {

TEST(CardSet, NumbersMapToTheirKindOwnerAndPlace) {
    struct Case {
        int number;
        Kind kind;
        int owner;
        const char* name;
        int place, groupSize;
        bool special;
    };
    const Case cases[] = {
        {0, Kind::Character, 0, "TAKUMO", 0, 20, false},     {19, Kind::Character, 0, "TAKUMO", 19, 20, false},
        {20, Kind::Character, 1, "KORUMA", 0, 20, false},    {119, Kind::Character, 5, "PIRIKA", 19, 20, false},
        {120, Kind::Gadget, 1, "WARP GATE", 0, 2, false},    {121, Kind::Gadget, 1, "WARP GATE", 1, 2, true},
        {122, Kind::Gadget, 2, "GROW BEAM", 0, 2, false},    {171, Kind::Gadget, 26, "MED PACK", 1, 2, true},
        {172, Kind::Side, 1, "LULABEL", 0, 4, false},        {175, Kind::Side, 1, "LULABEL", 3, 4, false},
        {176, Kind::Side, 2, "MAMA TAKUMO", 0, 2, false},    {181, Kind::Side, 3, "PAPA TAKUMO", 3, 4, false},
        {193, Kind::Side, 7, "TEACHER", 3, 4, false},        {194, Kind::Side, 8, "GRUMBOLD", 0, 2, false},
        {199, Kind::Side, 10, "SMARTELLO", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const CardInfo info = cardInfo(c.number);
        EXPECT_EQ(info.number, c.number);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.owner, c.owner);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.place, c.place);
        EXPECT_EQ(info.groupSize, c.groupSize);
        EXPECT_EQ(info.special, c.special);
    }
}

// Each side character owns exactly the cards of one once-a-day scan group (172-175,
// 176-177, 178-181, 182-183, 184-187, 188-189, 190-193, 194-195, 196-197, 198-199),
// so one character's cards never count twice in a day and two never share a limit.
TEST(CardSet, SideCharactersOwnTheScannersDailyGroups) {
    const int groupStarts[] = {172, 176, 178, 182, 184, 188, 190, 194, 196, 198, 200};
    for (int side = 1; side <= 10; ++side) {
        SCOPED_TRACE(side);
        for (int n = groupStarts[side - 1]; n < groupStarts[side]; ++n) {
            const CardInfo info = cardInfo(n);
            EXPECT_EQ(info.kind, Kind::Side);
            EXPECT_EQ(info.owner, side) << n;
            EXPECT_EQ(info.place, n - groupStarts[side - 1]);
        }
    }
}

}  // namespace
}  // namespace cards
