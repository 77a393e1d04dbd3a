// Judging the day's missions (the finished flags of the four missions of the day and
// the completion of the whole catalogue) and the local store of the day's counters.

#include "game/data/DailyTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "game/data/SettingsKeys.h"

namespace game::DailyTask {
namespace {

// Judges days built by dayOf against a set of counters, and stores those counters in a settings
// file and reads them back. CheckDailyMission changes the given day in place: a flag that is
// already true stays true, while allDailyMissionFinished is worked out again from the counters on
// each call. The day's flags go by position in idDailyMission, the catalogue's by mission id minus
// one. The store tests compare records through their JSON text, which covers all written fields at
// once.
DailyMission dayOf(std::vector<std::int32_t> ids, std::vector<bool> flags) {
    DailyMission m;
    m.idDailyMission = std::move(ids);
    m.serverDailyMissionTask = std::move(flags);
    // One text for each id, also for ids outside the catalogue, so the texts line up with the ids.
    for (int id : m.idDailyMission) m.dailyMissionDetail.push_back(GetStringDailyTask(id));
    return m;
}

// In the row with a missing flag the list grows from one entry to four, and 20 golden finish
// missions 5 and 6. With a single mission it grows to one entry, not four. The id -5 stays ticked
// only because the server had ticked it. In the five-mission row, 10 golden would finish mission
// 5, but it stands fifth and keeps its false.
TEST(DailyTaskTest, TheDaysFlagsFollowTheCountersAndTheServer) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> ids;
        std::vector<bool> serverFlags;
        std::function<void(MissionDetail&)> counters;
        std::vector<bool> flags;  // expected after the check
    } cases[] = {
        {"a fresh day finishes nothing", {1, 9, 17, 25}, {false, false, false, false}, [](MissionDetail&) {},
         {false, false, false, false}},
        {"1500 m finishes 1500 m and 1000 m", {3, 2, 1, 4}, {false, false, false, false},
         [](MissionDetail& d) { d.distanceOneRun = 1500; }, {false, true, true, false}},
        {"the server's flags stay ticked below target", {1, 13, 23, 33}, {true, false, true, true},
         [](MissionDetail&) {}, {true, false, true, true}},
        {"runs 4, 0, 1 finish 15 and 17 only", {15, 16, 17, 18}, {false, false, false, false},
         [](MissionDetail& d) { d.totalPlayedArena = {4, 0, 1}; }, {true, false, true, false}},
        {"a missing flag is judged like the others", {5, 6, 7, 8}, {false},
         [](MissionDetail& d) { d.sunbunCollectedOneRun = {0, 20}; }, {true, true, false, false}},
        {"an id outside the catalogue is never finished", {0, 34, 1, -5}, {false, false, false, true},
         [](MissionDetail& d) { d.distanceOneRun = 99999; }, {false, false, true, true}},
        {"only the first four missions of the day are judged", {1, 2, 3, 4, 5}, {false, false, false, false, false},
         [](MissionDetail& d) { d.sunbunCollectedOneRun = {100, 10}; }, {false, false, true, true, false}},
        {"fewer missions than four", {7}, {}, [](MissionDetail& d) { d.totalDistanceRun = 5000; }, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionDetail detail;
        c.counters(detail);
        DailyMission day = dayOf(c.ids, c.serverFlags);
        // A new capture for each row, so the count below covers exactly one check.
        sb::LogCapture log;
        DailyMission& judged = CheckDailyMission(day, detail);
        // Compares addresses: the returned reference must be the caller's record, not a copy.
        EXPECT_EQ(&judged, &day) << "the same record comes back";
        EXPECT_EQ(day.serverDailyMissionTask, c.flags);
        EXPECT_EQ(day.idDailyMission, c.ids) << "the day's missions are the server's";
        EXPECT_EQ(log.count("apakek terserah"), 1u);
    }
}

// Mission 5 finished with exactly 10 golden snacks in one run stays finished after a
// later run with fewer; the catalogue's completion follows the counters both times.
TEST(DailyTaskTest, AFinishedMissionStaysFinishedForTheDay) {
    // The ids are out of order on purpose, so mixing up position and mission id shows.
    DailyMission day = dayOf({5, 3, 9, 15}, {false, false, false, false});
    MissionDetail detail;
    detail.sunbunCollectedOneRun = {40, 10};
    CheckDailyMission(day, detail);
    EXPECT_EQ(day.serverDailyMissionTask, (std::vector<bool>{true, false, false, false}));
    // Index 4 belongs to mission 5, as the catalogue's flags start at id 1.
    EXPECT_TRUE(day.allDailyMissionFinished[4]);

    // 60 ordinary snacks now finish mission 3, which 40 did not, while 3 golden are too few for
    // mission 5.
    detail.sunbunCollectedOneRun = {60, 3};
    CheckDailyMission(day, detail);
    EXPECT_EQ(day.serverDailyMissionTask, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(day.allDailyMissionFinished[4]) << "the whole catalogue is judged anew on the counters";
    EXPECT_TRUE(day.allDailyMissionFinished[2]);
    ASSERT_EQ(day.allDailyMissionFinished.size(), 33u);
}

class DailyTaskStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("sunbun-dailytask-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Starts from an empty directory, so no settings file from an earlier run is read.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(DailyTaskStoreTest, TheDaysCountersSurviveARestartUnderTheirKey) {
    MissionDetail detail;
    detail.distanceOneRun = 1500;
    detail.totalSunbun = {70, 12};
    detail.scanDailyToolsnSide = {3, 140};
    {
        // The inner scope destroys these settings before the same file is opened again, so the
        // second object can only know what was written to disk.
        sb::StoredSettings settings(dir / "settings.json");
        SavedDailyMission(settings, detail);
        // The key holds the plain JSON text of the record, with nothing wrapped around it.
        EXPECT_EQ(settings.getString(SettingsKeys::DailyMissionData), toJson(detail));
    }
    sb::StoredSettings again(dir / "settings.json");
    auto loaded = LoadDailyMissionData(again);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(toJson(*loaded), toJson(detail));
}

TEST_F(DailyTaskStoreTest, AnAbsentOrEmptyKeyIsAFreshDayAndADamagedOneIsNamed) {
    sb::StoredSettings settings(dir / "settings.json");
    // The null pass writes nothing and leaves the key absent; the second pass stores an empty
    // text. The cast gives both list elements one type, without which the loop would not compile.
    for (const char* stored : {static_cast<const char*>(nullptr), ""}) {
        if (stored) settings.setString(SettingsKeys::DailyMissionData, stored);
        auto loaded = LoadDailyMissionData(settings);
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(toJson(*loaded), toJson(MissionDetail{}));
    }
    // Cut off after the colon, so the text is present but not complete JSON: this must be an
    // error, not a fresh day.
    settings.setString(SettingsKeys::DailyMissionData, "{\"distanceOneRun\":");
    auto damaged = LoadDailyMissionData(settings);
    ASSERT_FALSE(damaged.ok());
    // The key is expected in quotes inside the message, so the log shows which setting is damaged.
    EXPECT_NE(damaged.error().message.find("\"DailyMissionData\""), std::string::npos) << damaged.error().message;
}

}  // namespace
}  // namespace game::DailyTask
