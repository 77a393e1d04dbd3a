// The run's hand-over to the result screen marks a new best against the area's best
// score as the hub held it before the run (the result screen raises it afterwards).
#include <gtest/gtest.h>

#include "engine/core/StoredSettings.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "tests/game/run/RunFixture.h"

namespace runtest {
namespace {

class ResultHandOver : public RunFixture {};

TEST_F(ResultHandOver, ANewBestIsAScoreAboveTheAreasStoredBest) {
    struct Case {
        int area;
        int snacks;  // no distance: the score is 2 x snacks
        bool newBest;
    };
    // Stored bests: Prehistoric 500, Future 0 (never played), Now 900.
    const Case cases[] = {
        {0, 249, false}, {0, 250, false}, {0, 251, true},  // 498, 500 (equal is no new best), 502
        {1, 1, true},                                     // any score beats a first run's 0
        {2, 300, false}, {2, 451, true},
        {5, 9999, false},                                 // no such area, no best to beat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area) + " " + std::to_string(c.snacks));
        auto& records = *hub->playerData.AchivementUser;
        records.highestScorePre = 500;
        records.highestScoreFuture = 0;
        records.highestScoreNow = 900;
        storeLoadout(0, c.area);
        loadRun();
        frames(2);
        beginRunning();
        gm->distancePlayer = 0;
        gm->p_coins = c.snacks;
        game::ReNotificationExtensions::PostNotification(nullptr, game::ReMessageCenter::MG_CHANGEGAMESTATE,
                                                         game::MainGameState::GameEnd);
        auto stored = game::fromJson<game::ResultDataGame>(world->settings().getString(game::SettingsKeys::ResultGame));
        ASSERT_TRUE(stored) << stored.error().message;
        EXPECT_EQ(stored->totalScore, 2 * c.snacks);
        EXPECT_EQ(stored->isNewHighscore, c.newBest);
        EXPECT_EQ(records.highestScorePre, 500) << "the run itself changes no record";
    }
}

}  // namespace
}  // namespace runtest
