#pragma once
// Records of the day: the day's progress counters (`MissionDetail`, the record that
// travels to and from the server) and the day's mission list (`DailyMission`), both
// held by the hub, and the operations that judge the day's missions on the counters
// (the catalogue and its rules are DailyMissionRules.h) and keep a local copy of the
// counters in the stored settings. Main thread; plain functions over the records.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Result.h"
#include "game/data/DailyMissionRules.h"
#include "game/data/JsonFields.h"

namespace sb {
class StoredSettings;
}

namespace game::DailyTask {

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
    std::vector<bool> allDailyMissionFinished = std::vector<bool>(kDailyMissionCount, false);  // index = mission id - 1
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

// How many missions of the day the server hands out, and the most the day's flags
// are judged for.
inline constexpr size_t kMissionsPerDay = 4;

// The catalogue text of mission `id`; empty for an id outside 1 to 33.
std::string GetStringDailyTask(int id);

// Judges every catalogue mission on `detailMission` into `allDailyMissionFinished`,
// then ticks each of the first four missions of the day that is now finished. A flag
// already set (by the server, or earlier today) stays set: finished stays finished
// for the day. The flags list is padded with false up to the day's mission count, so
// every mission of the day has one; an id outside the catalogue is never finished.
// Logs "apakek terserah". Returns `mission`.
DailyMission& CheckDailyMission(DailyMission& mission, const MissionDetail& detailMission);

// The JSON text of `detail` under the stored setting "DailyMissionData".
void SavedDailyMission(sb::StoredSettings& settings, const MissionDetail& detail);
// The record stored under "DailyMissionData"; a fresh record when the key is absent
// or empty. A text that is not a day's record is an error naming the key.
sb::Result<MissionDetail> LoadDailyMissionData(const sb::StoredSettings& settings);

}  // namespace game::DailyTask
