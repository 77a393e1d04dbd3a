// The daily-mission panel and the records panel of the main menu on the hub's
// records: what each row shows, when the panel opens by itself, and how a missing
// day's record, a short day and ids outside the catalogue come out. The rows are made
// here as plain labels, ticks and bars, the way the scene builder hands them over.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiToggle.h"
#include "game/app/_Assetbundle.h"
#include "game/data/DailyTask.h"
#include "game/menu/dailyMissionManager.h"
#include "game/menu/distantRecord.h"
#include "game/run/ResultManager.h"

namespace game {
namespace {

class DailyPanelsTest : public ::testing::Test {
protected:
    DailyPanelsTest() {
        // The hub of a finished start-up, held inactive: only its records count.
        sb::GameObject* holder = world.createObject("Hub");
        holder->setActive(false);
        hub = holder->addComponent<_Assetbundle>();
        _Assetbundle::Instance = hub;
        hub->missionDetail = DailyTask::MissionDetail{};
    }
    ~DailyPanelsTest() override { _Assetbundle::Instance.reset(); }

    // The day's missions as start-up takes them from the login reply.
    void today(std::vector<std::int32_t> ids, std::vector<bool> flags) {
        DailyTask::DailyMission& m = hub->dailyMissionData;
        m.idDailyMission = std::move(ids);
        m.serverDailyMissionTask = std::move(flags);
        m.dailyMissionDetail.clear();
        for (int id : m.idDailyMission) m.dailyMissionDetail.push_back(DailyTask::GetStringDailyTask(id));
    }

    struct Row {
        sb::GameObject* row;
        sb::UiLabel* text;
        sb::UiToggle* tick;
        sb::UiLabel* progress;
        sb::UiProgressBar* bar;
    };

    // A menu scene's daily panel with `rows` rows; the component starts in the next frame.
    dailyMissionManager* dailyPanel(size_t rows = 4) {
        panel = world.createObject("DailyMission");
        panel->setActive(false);
        sb::GameObject* host = world.createObject("Menu");
        auto* m = host->addComponent<dailyMissionManager>();
        m->dailyPanel = panel;
        shown.clear();
        for (size_t i = 0; i < rows; ++i) {
            sb::GameObject* row = world.createObject("Mission" + std::to_string(i), panel);
            Row r{row, world.createObject("Text", row)->addComponent<sb::UiLabel>(),
                  world.createObject("Tick", row)->addComponent<sb::UiToggle>(),
                  world.createObject("Progress", row)->addComponent<sb::UiLabel>(),
                  world.createObject("Bar", row)->addComponent<sb::UiProgressBar>()};
            m->missionRows.emplace_back(row);
            m->listDailyMissionText.emplace_back(r.text);
            m->toggleDailyTask.emplace_back(r.tick);
            m->listprogress.emplace_back(r.progress);
            m->progressBars.emplace_back(r.bar);
            shown.push_back(r);
        }
        return m;
    }

    std::vector<std::string> progressTexts() const {
        std::vector<std::string> out;
        for (const Row& r : shown) out.push_back(r.progress->text);
        return out;
    }
    std::vector<bool> ticks() const {
        std::vector<bool> out;
        for (const Row& r : shown) out.push_back(r.tick->value);
        return out;
    }

    sb::World world;
    _Assetbundle* hub = nullptr;
    sb::GameObject* panel = nullptr;
    std::vector<Row> shown;
};

// The day after a run of 1499.6 m (counted as 1500) with 12 snacks, 3 golden, in the
// Now Era: the day's four missions as the panel shows them.
TEST_F(DailyPanelsTest, ARunOf1499Point6MetresFinishesTheThousandAndTheFifteenHundred) {
    ResultDataGame run;
    run.areaid = 2;
    run.totalDistance = 1499.6f;
    run.totalSunbun = 12;
    run.totalGoldSunbun = 3;
    ResultManager::addRunToDay(*hub->missionDetail, run);
    today({1, 2, 7, 21}, {false, false, false, false});

    sb::LogCapture log;
    dailyPanel();
    world.frame(0.02);

    EXPECT_EQ(progressTexts(), (std::vector<std::string>{"1500/1000", "1500/1500", "1500/5000", "1/3"}));
    EXPECT_EQ(ticks(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(shown[0].text->text, "Reach 1000m in 1 Run");
    EXPECT_EQ(shown[3].text->text, "Play 3 Run at Now Era");
    EXPECT_FLOAT_EQ(shown[2].bar->value, 0.3f);
    EXPECT_FLOAT_EQ(shown[1].bar->value, 1.0f);
    EXPECT_EQ(hub->dailyMissionData.serverDailyMissionTask, (std::vector<bool>{true, true, false, false}))
        << "the hub keeps the day's finished missions";
    EXPECT_TRUE(log.contains("apakek terserah"));
    EXPECT_EQ(log.count("true"), 2u) << "each tick's flag is logged";
    EXPECT_EQ(log.count("false"), 2u);
    EXPECT_TRUE(panel->activeSelf()) << "the panel opens by itself on the first visit";
}

TEST_F(DailyPanelsTest, RowsShowRawCountsAndTheServersTicks) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> ids;
        std::vector<bool> serverFlags;
        void (*counters)(DailyTask::MissionDetail&);
        std::vector<std::string> progress;
        std::vector<bool> ticks;
    } cases[] = {
        {"a count above the target is shown as it is", {2, 4, 13, 16}, {false, false, false, false},
         [](DailyTask::MissionDetail& d) {
             d.distanceOneRun = 1800;
             d.sunbunCollectedOneRun = {250, 0};
             d.usedGaget = 9;
             d.totalPlayedArena = {4, 4, 4};
         },
         {"1800/1500", "250/100", "9/10", "12/10"}, {true, true, false, true}},
        {"flags from the server stay ticked below target", {5, 23, 31, 10}, {true, false, true, false},
         [](DailyTask::MissionDetail& d) { d.scannedCard = {2, 1, 0}; },
         {"0/10", "3/10", "0/1", "0/500"}, {true, false, true, false}},
        {"an id outside the catalogue shows no count and no tick", {0, 34, 28, 1}, {false, false, false, false},
         [](DailyTask::MissionDetail& d) {
             d.scannedCard = {0, 1, 0};
             d.distanceOneRun = 2000;
         },
         {" ", " ", "1/1", "2000/1000"}, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *hub->missionDetail = {};
        c.counters(*hub->missionDetail);
        today(c.ids, c.serverFlags);
        dailyPanel();
        world.frame(0.02);
        EXPECT_EQ(progressTexts(), c.progress);
        EXPECT_EQ(ticks(), c.ticks);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text->text, hub->dailyMissionData.dailyMissionDetail[i]) << i;
            if (c.ticks[i]) { EXPECT_FLOAT_EQ(shown[i].bar->value, 1.0f) << "a ticked mission has a full bar: " << i; }
        }
    }
}

// Without a day's record (its load failed at start) the missions are judged on a
// fresh day's zeros, and nothing is made up in the hub; with fewer missions than rows
// the rows left over are hidden.
TEST_F(DailyPanelsTest, AMissingDaysRecordCountsAsAFreshDayAndSpareRowsHide) {
    hub->missionDetail.reset();
    today({9, 25}, {false, true});
    dailyPanel(4);
    world.frame(0.02);
    EXPECT_FALSE(hub->missionDetail.has_value());
    EXPECT_EQ(shown[0].progress->text, "0/200");
    EXPECT_EQ(shown[1].progress->text, "0/1");
    EXPECT_FALSE(shown[0].tick->value);
    EXPECT_TRUE(shown[1].tick->value);
    EXPECT_TRUE(shown[0].row->activeSelf());
    EXPECT_TRUE(shown[1].row->activeSelf());
    EXPECT_FALSE(shown[2].row->activeSelf());
    EXPECT_FALSE(shown[3].row->activeSelf());
}

// Closed once, the panel stays closed on later visits of the menu (after a run) while
// the program runs, and still shows the new counts when the menu opens it.
TEST_F(DailyPanelsTest, ThePanelOpensByItselfOncePerStart) {
    today({1, 15, 9, 3}, {false, false, false, false});
    dailyMissionManager* first = dailyPanel();
    world.frame(0.02);
    ASSERT_TRUE(panel->activeSelf());
    first->closedailyPanel();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(hub->dailyMissionOpen);

    hub->missionDetail->distanceOneRun = 1200;
    hub->missionDetail->totalPlayedArena = {1, 0, 0};
    dailyPanel();
    world.frame(0.02);
    EXPECT_FALSE(panel->activeSelf()) << "not again until the program starts anew";
    EXPECT_EQ(progressTexts(), (std::vector<std::string>{"1200/1000", "1/5", "0/200", "0/50"}));
    EXPECT_TRUE(shown[0].tick->value);
}

// The client keeps no date: a new day is whatever the server sent at this start, so a
// flag ticked yesterday does not carry over into the new day's list.
TEST_F(DailyPanelsTest, ANewDayIsTheServersNewList) {
    today({1, 2, 3, 4}, {true, true, true, true});
    dailyPanel();
    world.frame(0.02);
    ASSERT_EQ(ticks(), (std::vector<bool>{true, true, true, true}));

    // The next start: a fresh day's record and new missions from the login reply.
    hub->missionDetail = DailyTask::MissionDetail{};
    hub->dailyMissionOpen = false;
    today({11, 19, 27, 33}, {false, false, false, false});
    dailyPanel();
    world.frame(0.02);
    EXPECT_EQ(ticks(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(shown[0].text->text, "Collect a Total of 50 Gold Sunbun");
    EXPECT_EQ(progressTexts(), (std::vector<std::string>{"0/50", "0/3", "0/5", "0/5"}));
    EXPECT_TRUE(panel->activeSelf());
}

// The records panel: lifetime totals of two eras from the progress record and the
// day's scanned cards, each against its target.
TEST_F(DailyPanelsTest, TheRecordsPanelShowsTheTotalsAgainstTheirTargets) {
    PlayerData::Achivement& a = *hub->playerData.AchivementUser;
    a.totalDistancePre = 1234;
    a.totalDistanceFuture = 61000;
    a.totalSunPre = 77;
    a.totalSunFuture = 0;
    a.totalDistanceNow = 424242;  // the Now Era is not shown
    a.totalSunNow = 515151;
    hub->missionDetail->scannedCard = {2, 3, 4};

    sb::GameObject* host = world.createObject("Menu");
    auto* records = host->addComponent<distantRecord>();
    records->totalCard = 1;  // a working total the scene may start from
    std::vector<sb::UiLabel*> labels;
    std::vector<sb::UiProgressBar*> bars;
    for (size_t i = 0; i < distantRecord::kRows; ++i) {
        sb::GameObject* row = world.createObject("Record" + std::to_string(i));
        labels.push_back(row->addComponent<sb::UiLabel>());
        bars.push_back(row->addComponent<sb::UiProgressBar>());
        records->recordTexts.emplace_back(labels.back());
        records->recordBars.emplace_back(bars.back());
    }
    world.frame(0.02);

    const std::vector<std::string> expected = {
        "Reach Total 61000/60000m in Future Era", "Reach Total 1234/30000m in Prehistoric Era",
        "Collect Total 0/500 Sunbun in Future Era", "Collect Total 77/300 Sunbun in Prehistoric Era",
        "Collect Total 10/40 Card", "Collect Total 10/100 Card"};
    const float fill[] = {1.0f, 1234.0f / 30000, 0.0f, 77.0f / 300, 0.25f, 0.1f};
    for (size_t i = 0; i < distantRecord::kRows; ++i) {
        EXPECT_EQ(labels[i]->text, expected[i]) << i;
        EXPECT_FLOAT_EQ(bars[i]->value, fill[i]) << i;
        EXPECT_EQ(labels[i]->text.find("424242"), std::string::npos);
        EXPECT_EQ(labels[i]->text.find("515151"), std::string::npos);
    }
    EXPECT_EQ(records->distanceFuture, 61000);
    EXPECT_EQ(records->totalCard, 10);

    // The rows keep the values of the moment the panel started.
    a.totalDistanceFuture = 5;
    world.frame(0.02);
    EXPECT_EQ(labels[0]->text, expected[0]);

    // Without a day's record, no cards are added to the working total.
    hub->missionDetail.reset();
    records->totalCard = 0;
    records->updateRecord();
    EXPECT_EQ(labels[4]->text, "Collect Total 0/40 Card");
}

}  // namespace
}  // namespace game
