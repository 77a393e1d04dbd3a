/*
 * Judges a day's missions against the progress counters and keeps a copy of those counters as JSON
 * text in the stored settings. Judging changes the mission record it is given and saves nothing.
 * Saving and loading share one settings key and one field list, so a saved record reads back under
 * the same names.
 */
#include "game/data/DailyTask.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "game/data/SettingsKeys.h"

namespace game::DailyTask {

std::string GetStringDailyTask(int id) { return std::string(dailyMissionText(id)); }

DailyMission& CheckDailyMission(DailyMission& mission, const MissionDetail& detailMission) {
    const auto finished = finishedDailyMissions(detailMission);
    // Recomputed whole on each call, so unlike the day's own flags an entry here can return to
    // false.
    mission.allDailyMissionFinished.assign(finished.begin(), finished.end());

    // The server sends one flag per mission; a shorter list gets a false flag for
    // each mission it lacks, so a mission finished today has somewhere to stay ticked.
    const size_t today = std::min(mission.idDailyMission.size(), kMissionsPerDay);
    if (mission.serverDailyMissionTask.size() < today) mission.serverDailyMissionTask.resize(today, false);
    for (size_t i = 0; i < today; ++i) {
        // Skipping set flags matters because some counters can fall: distanceOneRun holds the last
        // run alone, so a shorter run would otherwise untick a finished mission.
        if (!mission.serverDailyMissionTask[i])
            mission.serverDailyMissionTask[i] = isDailyMissionFinished(mission.idDailyMission[i], detailMission);
    }
    sb::Log::info("apakek terserah");
    return mission;
}

void SavedDailyMission(sb::StoredSettings& settings, const MissionDetail& detail) {
    settings.setString(SettingsKeys::DailyMissionData, toJson(detail));
}

sb::Result<MissionDetail> LoadDailyMissionData(const sb::StoredSettings& settings) {
    const std::string text = settings.getString(SettingsKeys::DailyMissionData);
    // Without this return the JSON parser would reject the empty text, and a first start would be
    // an error.
    if (text.empty()) return MissionDetail{};
    auto record = fromJson<MissionDetail>(text, "MissionDetail");
    if (!record)
        return sb::Error{"stored setting \"" + std::string(SettingsKeys::DailyMissionData) + "\": " +
                         record.error().message + "; delete the key to start the day's copy afresh"};
    return record;
}

}  // namespace game::DailyTask
