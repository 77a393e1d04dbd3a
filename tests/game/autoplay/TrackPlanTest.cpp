// The run pilot's plan through a grid of the track ahead, on small drawn grids: one
// string per row, nearest first, one character per place ('#' blocked, 'o' a snack,
// '.' open). Places are 1 unit apart from x = 0, rows 1 unit long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/autoplay/TrackPlan.h"

namespace {

using game::TrackGrid;
using game::TrackPlan;

TrackGrid drawn(const std::vector<std::string>& rows) {
    TrackGrid g;
    g.firstX = 0;
    g.placeStep = 1;
    g.places = int(rows.front().size());
    g.rows = int(rows.size());
    g.rowLength = 1;
    g.blocked.assign(size_t(g.rows * g.places), 0);
    g.snacks = g.pickups = g.blocked;
    for (int r = 0; r < g.rows; ++r)
        for (int p = 0; p < g.places; ++p) {
            if (rows[size_t(r)][size_t(p)] == '#') g.at(g.blocked, r, p) = 1;
            if (rows[size_t(r)][size_t(p)] == 'o') g.at(g.snacks, r, p) = 1;
        }
    return g;
}

TEST(TrackPlan, LeavesALaneThatWillCloseAtOnceRatherThanAtTheLastRow) {
    // Standing at place 0; from row 6 only place 4 stays open, four places away.
    const TrackGrid g = drawn({".....", ".....", ".....", ".....", ".....", ".....",
                               "####.", "####.", "####.", "####."});
    const TrackPlan plan = planTrack(g, 0, 1);
    EXPECT_EQ(plan.survivedRows, g.rows);
    ASSERT_GE(plan.way.size(), 7u);
    EXPECT_EQ(plan.way[1], 1) << "the way starts across on the first row";
    EXPECT_EQ(plan.way[6], 4);
    EXPECT_EQ(plan.firstBlockedHere, 6);
}

TEST(TrackPlan, AWallAcrossTheTrackIsWhereEveryWayEnds) {
    const TrackGrid g = drawn({".....", ".....", ".....", "#####", "....."});
    const TrackPlan plan = planTrack(g, 2, 1);
    EXPECT_EQ(plan.survivedRows, 3);
    EXPECT_EQ(plan.firstBlockedHere, 3);
    EXPECT_EQ(plan.way.size(), 4u) << "the way stops at the row it meets the wall";
}

TEST(TrackPlan, TakesSnacksOnlyWhereTheWayStaysClear) {
    // A line of snacks to the right; the one on the left, next door, sits right in
    // front of a block there is no stepping away from in time.
    const TrackGrid g = drawn({".....", "o...o", "##..o", "#...o", "#...o", "#....", "....."});
    const TrackPlan plan = planTrack(g, 1, 1);
    EXPECT_EQ(plan.survivedRows, g.rows);
    EXPECT_EQ(plan.way[3], 4) << "over to the snacks";
    for (float x : plan.way) EXPECT_NE(x, 0) << "never into the lane that closes";
}

TEST(TrackPlan, ReachLimitsHowFarTheWayMovesPerRow) {
    const TrackGrid g = drawn({".......", ".......", ".......", "######.", "######."});
    EXPECT_EQ(planTrack(g, 0, 1).survivedRows, 3) << "six places in three rows is too far";
    EXPECT_EQ(planTrack(g, 0, 2).survivedRows, g.rows);
}

// Which cells a box marks: it blocks a place when it overlaps the character standing
// there (half width 0.3), and a row when it overlaps the row's stretch; touching
// edges do not count.
TEST(TrackGrid, ABoxMarksTheCellsItOverlaps) {
    struct Case {
        float minX, maxX, minZ, maxZ, halfDepth;
        std::vector<std::pair<int, int>> cells;  // row, place
    };
    const Case cases[] = {
        {0.5f, 1.5f, 2, 3, 0, {{2, 1}}},
        {0.5f, 1.8f, 2, 3, 0, {{2, 1}, {2, 2}}},
        {0.5f, 1.5f, 2, 3, 0.5f, {{1, 1}, {2, 1}, {3, 1}}},
        {0.5f, 1.5f, -3, -2, 0, {}},  // behind the character
    };
    for (const Case& c : cases) {
        TrackGrid g = drawn({"....", "....", "....", "....", "...."});
        g.addBox(g.blocked, c.minX, c.maxX, c.minZ, c.maxZ, 0.3f, c.halfDepth);
        std::vector<std::pair<int, int>> marked;
        for (int r = 0; r < g.rows; ++r)
            for (int p = 0; p < g.places; ++p)
                if (g.at(g.blocked, r, p)) marked.emplace_back(r, p);
        EXPECT_EQ(marked, c.cells) << "box x " << c.minX << ".." << c.maxX << " z " << c.minZ << ".." << c.maxZ;
    }
}

}  // namespace
