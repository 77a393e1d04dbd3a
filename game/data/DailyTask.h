#pragma once
// Records of the day: the day's progress counters (`MissionDetail`, the record that
// travels to and from the server) and the day's mission list (`DailyMission`), both
// held by the hub. The completion rules live with the mission catalogue.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game/data/JsonFields.h"

namespace game::DailyTask {

inline constexpr int kMissionCount = 33;  // catalogue size; mission id = index + 1

struct MissionDetail {
    std::int32_t distanceOneRun = 0;     // last run's distance, rounded half to even
    std::int32_t totalDistanceRun = 0;   // sum of the day's rounded distances
    std::vector<std::int32_t> sunbunCollectedOneRun = std::vector<std::int32_t>(2, 0);  // [ordinary, golden], last run
    std::vector<std::int32_t> totalSunbun = std::vector<std::int32_t>(2, 0);            // [ordinary, golden], the day
    std::int32_t usedGaget = 0;                                                         // gadget uses of the day
    std::vector<std::int32_t> totalPlayedArena = std::vector<std::int32_t>(3, 0);       // runs per area
    std::vector<std::int32_t> scannedCard = std::vector<std::int32_t>(3, 0);  // [character, collection, gadget]
    std::vector<std::int32_t> scanDailyToolsnSide;  // scanner item numbers already scanned today

    static constexpr auto fields() {
        return std::tuple{field("distanceOneRun", &MissionDetail::distanceOneRun),
                          field("totalDistanceRun", &MissionDetail::totalDistanceRun),
                          field("sunbunCollectedOneRun", &MissionDetail::sunbunCollectedOneRun).fixed(),
                          field("totalSunbun", &MissionDetail::totalSunbun).fixed(),
                          field("usedGaget", &MissionDetail::usedGaget),
                          field("totalPlayedArena", &MissionDetail::totalPlayedArena).fixed(),
                          field("scannedCard", &MissionDetail::scannedCard).fixed(),
                          field("scanDailyToolsnSide", &MissionDetail::scanDailyToolsnSide)};
    }
};

struct DailyMission {
    std::vector<bool> allDailyMissionFinished = std::vector<bool>(kMissionCount, false);  // index = mission id - 1
    std::vector<bool> serverDailyMissionTask;    // finished flag per mission of the day
    std::vector<std::int32_t> idDailyMission;    // the day's mission ids, server order
    std::vector<std::string> dailyMissionDetail; // their texts, parallel to idDailyMission

    static constexpr auto fields() {
        return std::tuple{field("allDailyMissionFinished", &DailyMission::allDailyMissionFinished).fixed(),
                          field("serverDailyMissionTask", &DailyMission::serverDailyMissionTask),
                          field("idDailyMission", &DailyMission::idDailyMission),
                          field("dailyMissionDetail", &DailyMission::dailyMissionDetail)};
    }
};

}  // namespace game::DailyTask
