/*
 * Fills the daily-mission rows from records held by the hub, then decides whether the panel
 * appears. CheckDailyMission runs first, and the row loop reads the mission record it returns
 * together with the day's counters. The server's flags and the local counters both feed the tick
 * and the bar; either is enough to show a mission as done.
 */
#include "game/menu/dailyMissionManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/app/_Assetbundle.h"
#include "game/data/DailyMissionRules.h"
#include "game/data/DailyTask.h"

namespace game {

namespace {

// The hub's day's counters; all zero when they could not be loaded at start, as a
// day the server holds nothing of yet.
const DailyTask::MissionDetail& todaysCounters(const _Assetbundle& hub) {
    // Static because a reference to it is returned and must outlive the call.
    static const DailyTask::MissionDetail fresh;
    return hub.missionDetail ? *hub.missionDetail : fresh;
}

// Gives null for an index past the end as well as for an empty reference, so one check covers
// both.
template <class T>
T* at(const std::vector<sb::Ref<T>>& list, size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

}  // namespace

std::vector<std::int32_t> dailyMissionManager::catalogueTargets() {
    std::vector<std::int32_t> targets;
    // Targets are appended in catalogue order, so finding one at id - 1 relies on the catalogue
    // listing its missions by id from 1 without gaps.
    for (const DailyMissionRule& rule : dailyMissionCatalogue()) targets.push_back(static_cast<std::int32_t>(rule.target));
    return targets;
}

std::string dailyMissionManager::currentProgres(int id) const {
    if (!_Assetbundle::Instance) return " ";
    const auto value = dailyMissionProgress(id, todaysCounters(*_Assetbundle::Instance));
    return value ? std::to_string(*value) : " ";
}

void dailyMissionManager::initializeDaily() {
    if (!_Assetbundle::Instance) return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    DailyTask::DailyMission& mission = DailyTask::CheckDailyMission(hub.dailyMissionData, todaysCounters(hub));

    // The longest list sets the count, so a row that lacks some of its widgets is still handled.
    const size_t rows = std::max({listDailyMissionText.size(), toggleDailyTask.size(), listprogress.size(),
                                  progressBars.size(), missionRows.size()});
    for (size_t i = 0; i < rows; ++i) {
        const bool today = i < mission.idDailyMission.size();
        if (sb::GameObject* row = at(missionRows, i)) row->setActive(today);
        if (!today) continue;

        if (sb::UiLabel* text = at(listDailyMissionText, i))
            text->setText(i < mission.dailyMissionDetail.size() ? mission.dailyMissionDetail[i] : std::string());

        // A flag list shorter than the mission list counts as not done for the rest.
        const bool flagged = i < mission.serverDailyMissionTask.size() && mission.serverDailyMissionTask[i];
        sb::UiToggle* tick = at(toggleDailyTask, i);
        if (tick) tick->setValue(flagged);
        sb::Log::info(flagged ? "true" : "false");

        const int id = mission.idDailyMission[i];
        const std::string current = currentProgres(id);
        // Ids start at 1, so id 33 reads entry 32. An id outside the list has no target: its label
        // shows the count without a slash, and the counter cannot mark it reached.
        const bool known = id >= 1 && static_cast<size_t>(id) <= maxprogressMission.size();
        const std::int32_t target = known ? maxprogressMission[static_cast<size_t>(id - 1)] : 0;
        if (sb::UiLabel* progress = at(listprogress, i))
            progress->setText(known ? current + "/" + std::to_string(target) : current);

        // A mission at its target is ticked even before the server hears of it; a
        // ticked one shows a full bar, whatever the counter (the server's flag wins).
        const auto value = dailyMissionProgress(id, todaysCounters(hub));
        const bool reached = value && known && *value >= target;
        if (reached && tick) tick->setValue(true);
        if (sb::UiProgressBar* bar = at(progressBars, i)) {
            const bool full = reached || flagged;
            // A count of 750 against 1500 gives 0.5. The target > 0 test guards the division, and
            // a mission without a counter gets an empty bar unless it is flagged.
            bar->setValue(full ? 1.0f : value && target > 0 ? static_cast<float>(static_cast<double>(*value) / target) : 0.0f);
        }
    }

    // This only ever shows the panel; when dailyMissionOpen is set, the panel keeps the state it
    // had.
    if (sb::GameObject* panel = dailyPanel.get(); panel && !hub.dailyMissionOpen) panel->setActive(true);
}

void dailyMissionManager::closedailyPanel() {
    if (sb::GameObject* panel = dailyPanel.get()) panel->setActive(false);
    if (_Assetbundle::Instance) _Assetbundle::Instance->dailyMissionOpen = true;
}

}  // namespace game
