// The daily mission catalogue and the rules that decide finished missions.

#include "game/data/DailyMissionRules.h"

#include "game/data/DailyTask.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace game {
namespace {

// Feeds hand-built day records to the mission rules and checks which ids come out finished, what
// their texts and targets are and how progress is counted. finishedIds turns a record into the
// ascending list of finished ids, so comparing it with an expected list also catches missions that
// should have stayed open. The remaining checks ask for single ids, among them ids outside the
// catalogue and records read from short JSON arrays.
std::vector<int> finishedIds(const DailyTask::MissionDetail& d) {
    std::vector<int> ids;
    for (int id = 1; id <= kDailyMissionCount; ++id) {
        if (isDailyMissionFinished(id, d)) ids.push_back(id);
    }
    return ids;
}

TEST(DailyMissionRulesTest, CatalogueTextsByMissionId) {
    EXPECT_EQ(dailyMissionText(1), "Reach 1000m in 1 Run");
    EXPECT_EQ(dailyMissionText(13), "Use Secret Gadget a Total of 10 Times");
    EXPECT_EQ(dailyMissionText(33), "Scan 5 Secret Gadget Cards");
}

TEST(DailyMissionRulesTest, AFreshDayFinishesNothing) {
    EXPECT_TRUE(finishedIds(DailyTask::MissionDetail{}).empty());
}

// The rows sit on or near the targets: 1500 m equals the target of mission 2 and counts, 999 m
// finishes nothing. Mission 16 sums the runs of the three arenas, so 4 + 0 + 1 = 5 leaves it open
// and 0 + 5 + 5 = 10 finishes it.
TEST(DailyMissionRulesTest, EachCounterFinishesItsMissionsAtTheTarget) {
    using D = DailyTask::MissionDetail;
    struct Case {
        const char* what;
        void (*set)(D&);
        std::vector<int> finished;
    } cases[] = {
        {"1500 m in one run", [](D& d) { d.distanceOneRun = 1500; }, {1, 2}},
        {"999 m in one run", [](D& d) { d.distanceOneRun = 999; }, {}},
        {"exactly 10 golden in one run", [](D& d) { d.sunbunCollectedOneRun = {0, 10}; }, {5}},
        {"100 ordinary in one run", [](D& d) { d.sunbunCollectedOneRun = {100, 0}; }, {3, 4}},
        {"7500 m in the day", [](D& d) { d.totalDistanceRun = 7500; }, {7, 8}},
        {"200 ordinary, 80 golden in the day", [](D& d) { d.totalSunbun = {200, 80}; }, {9, 11, 12}},
        {"14 gadget uses", [](D& d) { d.usedGaget = 14; }, {13}},
        {"runs 4, 0, 1", [](D& d) { d.totalPlayedArena = {4, 0, 1}; }, {15, 17}},
        {"runs 0, 5, 5", [](D& d) { d.totalPlayedArena = {0, 5, 5}; }, {15, 16, 19, 20, 21, 22}},
        {"cards 5, 0, 5", [](D& d) { d.scannedCard = {5, 0, 5}; }, {23, 25, 26, 27, 31, 32, 33}},
        {"cards 1, 3, 1", [](D& d) { d.scannedCard = {1, 3, 1}; }, {25, 28, 29, 31}},
    };
    for (const Case& c : cases) {
        // A new record for each row, so counters from an earlier row cannot finish anything here.
        D d;
        c.set(d);
        EXPECT_EQ(finishedIds(d), c.finished) << c.what;
    }
}

// Ids come from the server: one outside the catalogue is refused in every build.
TEST(DailyMissionRulesTest, IdsOutsideTheCatalogueAreRefused) {
    DailyTask::MissionDetail d;
    // Far above the distance targets, so an id wrongly mapped to a distance rule would show up as
    // finished.
    d.distanceOneRun = 100000;
    // 0 and 34 are the direct neighbours of the valid range; the two int limits catch index
    // arithmetic that overflows.
    for (int id : {0, -1, 34, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        auto rule = dailyMissionRule(id);
        ASSERT_FALSE(rule.ok()) << id;
        EXPECT_NE(rule.error().message.find("mission id " + std::to_string(id)), std::string::npos)
            << rule.error().message;
        EXPECT_EQ(dailyMissionText(id), "") << id;
        // No value at all, which differs from a progress of 0 on a valid mission.
        EXPECT_FALSE(dailyMissionProgress(id, d).has_value()) << id;
        EXPECT_FALSE(isDailyMissionFinished(id, d)) << id;
    }
    ASSERT_TRUE(dailyMissionRule(33).ok());
    EXPECT_EQ(dailyMissionRule(33)->target, 5);
}

// A day's record from the server with short arrays is padded when read, so every
// rule can be judged on it (the sanitizer build turns an over-read into a failure).
TEST(DailyMissionRulesTest, ShortArraysFromTheServerAreJudgedSafely) {
    for (const char* text : {R"({"sunbunCollectedOneRun":[]})", R"({"totalSunbun":[600]})",
                             R"({"totalPlayedArena":[],"scannedCard":[9]})"}) {
        auto d = fromJson<DailyTask::MissionDetail>(text);
        ASSERT_TRUE(d.ok()) << text;
        for (int id = 1; id <= kDailyMissionCount; ++id) ASSERT_TRUE(dailyMissionProgress(id, *d).has_value());
        // Mission 5 reads the second element of sunbunCollectedOneRun, which none of these texts
        // supplies, so it must be the padded 0.
        EXPECT_EQ(dailyMissionProgress(5, *d), 0) << text;
    }
    auto d = fromJson<DailyTask::MissionDetail>(R"({"totalSunbun":[600],"scannedCard":[9]})");
    ASSERT_TRUE(d.ok());
    // The arrays become {600, 0} and {9, 0, 0}: the ordinary missions 9 and 10 finish, the golden
    // 11 and 12 do not.
    EXPECT_EQ(finishedIds(*d), (std::vector<int>{9, 10, 25, 26, 27}));
}

TEST(DailyMissionRulesTest, ProgressIsTheRawCounterEvenAboveTheTarget) {
    DailyTask::MissionDetail d;
    d.distanceOneRun = 1800;
    d.totalPlayedArena = {2, 3, 4};
    EXPECT_EQ(dailyMissionProgress(2, d), 1800);
    // 2 + 3 + 4 runs over the three arenas.
    EXPECT_EQ(dailyMissionProgress(16, d), 9);
    EXPECT_EQ(dailyMissionRule(2)->target, 1500);
}

}  // namespace
}  // namespace game
