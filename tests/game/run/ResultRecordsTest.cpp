// The records a run's answered upload changes: the lifetime totals and best score of
// its area, and the day's progress counters. Worked out by hand per area.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/run/ResultManager.h"

namespace {

using game::PlayerData;
using game::ResultManager;

// The slots stand in the order of the area ids 0, 1 and 2, which lets a test use an area's slot as
// the index into all three arrays.
struct Totals {
    int32_t distance[3], snacks[3], best[3];  // Pre, Future, Now
};

// Copies the numbers, so a result taken before a change stays a snapshot. The player must have
// lifetime totals, as the pointer is followed unchecked.
Totals totalsOf(const PlayerData& p) {
    const auto& a = *p.AchivementUser;
    return {{a.totalDistancePre, a.totalDistanceFuture, a.totalDistanceNow},
            {a.totalSunPre, a.totalSunFuture, a.totalSunNow},
            {a.highestScorePre, a.highestScoreFuture, a.highestScoreNow}};
}

// Areas 3 and -1 lie just outside the range on either side and must be ignored.
TEST(ResultRecords, EachAreaHasItsOwnTotalsAndBestAndOtherAreasChangeNothing) {
    struct Case {
        int area;
        int index;  // the area's slot; -1: none changes
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.area);
        PlayerData p;
        p.AchivementUser->totalDistanceFuture = 7;  // something already there in each area
        p.AchivementUser->highestScorePre = p.AchivementUser->highestScoreFuture = p.AchivementUser->highestScoreNow = 50;
        // Taken after the starting values are set and before any call, so the expectation is start
        // plus change.
        Totals expected = totalsOf(p);
        // Two records show that totals add up, 120 + 30 = 150 and 9 + 1 = 10, while the best is
        // replaced: 50 becomes 80.
        ResultManager::addRecord(p, c.area, 120, 9);
        ResultManager::addRecord(p, c.area, 30, 1);
        ResultManager::recordHighestScore(p, c.area, 80);
        if (c.index >= 0) {
            expected.distance[c.index] += 150;
            expected.snacks[c.index] += 10;
            expected.best[c.index] = 80;
        }
        const Totals got = totalsOf(p);
        // Compares all slots and not just the area's own, so a write to a neighbouring area is
        // caught.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.distance[i], expected.distance[i]) << i;
            EXPECT_EQ(got.snacks[i], expected.snacks[i]) << i;
            EXPECT_EQ(got.best[i], expected.best[i]) << i;
        }
    }
}

TEST(ResultRecords, TheBestScoreChangesOnlyForAGreaterScore) {
    struct Case {
        int32_t score, best;
    };
    // A new player for each case keeps the 501 of one from becoming the best that the next has to
    // beat.
    for (const Case c : {Case{499, 500}, Case{500, 500}, Case{501, 501}, Case{0, 500}}) {
        SCOPED_TRACE(c.score);
        PlayerData p;
        p.AchivementUser->highestScoreNow = 500;
        ResultManager::recordHighestScore(p, 2, c.score);
        EXPECT_EQ(p.AchivementUser->highestScoreNow, c.best);
    }
}

// The shared copy has no lifetime totals. Both calls must notice that before following the
// pointer, and must not create totals on the way.
TEST(ResultRecords, ARecordWithoutLifetimeTotalsIsLeftAlone) {
    PlayerData shared = PlayerData::shareListsOf(PlayerData());
    ASSERT_FALSE(shared.AchivementUser);
    ResultManager::addRecord(shared, 0, 10, 1);
    ResultManager::recordHighestScore(shared, 0, 10);
    EXPECT_FALSE(shared.AchivementUser);
}

// The one-run fields are overwritten while the day's totals grow: 1000 + 1498 = 2498 in distance,
// {30, 4} + {1, 0} = {31, 4} in snacks. Area 2 raises the third play counter from 1 to 2, and
// gadgets go from 5 to 7.
TEST(ResultRecords, TheDayGetsTheRunsRoundedDistanceSnacksAreaAndGadgets) {
    sb::LogCapture log;
    game::DailyTask::MissionDetail day;
    day.totalDistanceRun = 1000;
    day.totalSunbun = {30, 4};
    day.totalPlayedArena = {2, 0, 1};
    day.usedGaget = 5;
    day.scannedCard = {1, 2, 3};

    game::ResultDataGame run;
    run.areaid = 2;
    run.totalDistance = 1498.5f;  // to even: 1498
    run.totalSunbun = 1;          // nothing collected: the counter starts at 1
    run.totalGoldSunbun = 0;
    run.usedGadget = 2;
    ResultManager::addRunToDay(day, run);

    EXPECT_EQ(day.distanceOneRun, 1498);
    EXPECT_EQ(day.totalDistanceRun, 2498);
    EXPECT_EQ(day.sunbunCollectedOneRun, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(day.totalSunbun, (std::vector<int32_t>{31, 4}));
    EXPECT_EQ(day.totalPlayedArena, (std::vector<int32_t>{2, 0, 2}));
    EXPECT_EQ(day.usedGaget, 7);
    EXPECT_EQ(day.scannedCard, (std::vector<int32_t>{1, 2, 3})) << "the server's card counts are not the run's";
    EXPECT_TRUE(log.contains("total sunbun: 1"));
}

}  // namespace
