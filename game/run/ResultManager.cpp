/*
 * Shows the result of a finished run and books it into the player's records. Waking up parses the
 * stored result, and start then runs the score count-up and the upload side by side. The server's
 * answer leads to applyAnswer, which updates the hub's player record and day record in memory and
 * then sends them. The parsed result is the shared input of the display, the upload and the
 * bookkeeping. Leaving for the menu is possible only once the count-up has ended.
 */
#include "game/run/ResultManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/app/_Assetbundle.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/net/ApiData.h"
#include "game/net/NewSaveLoadData.h"
#include "game/run/HudText.h"

namespace game {

// ---------------------------------------------------------------------------------
// Wake-up and start

void ResultManager::awake() {
    // Returning here leaves m_awake false, so start does nothing either.
    if (!_Assetbundle::RequireHub(world())) return;
    const std::string text =
        world().hasSettings() ? world().settings().getString(SettingsKeys::ResultGame) : std::string();
    // A missing or unreadable result leaves m_hasRun false but does not stop the wake-up: the
    // count-up still runs on the default record and the menu button still becomes usable. Only the
    // upload, and with it every record change, is skipped.
    if (text.empty()) {
        sb::Log::error("ResultManager: \"ResultGame\" holds no run; nothing is uploaded (the run stores its result "
                       "there before it loads \"Results\")");
    } else if (auto parsed = fromJson<ResultDataGame>(text, SettingsKeys::ResultGame)) {
        realDataResult = std::move(parsed.value());
        m_hasRun = true;
    } else {
        sb::Log::error(parsed.error().message + "; nothing is uploaded (store the run's ResultDataGame JSON there)");
    }
    m_awake = true;
}

void ResultManager::start() {
    if (m_awake) Init();
}

void ResultManager::Init() {
    // True while the score is still counting, despite its name; MoveMainMenu refuses to leave
    // until the tween's completion clears it.
    onCalculated = true;
    sb::Log::info("START COUNTING");
    if (sfx_Source) sfx_Source->play();
    showCounts();

    // The callbacks below hold this reference instead of a bare pointer and test it first, because
    // they can run after the component is gone.
    sb::Ref<ResultManager> self(this);
    const auto show = [self](float value) {
        if (self && self->t_TotalScore) self->t_TotalScore->setText(hud::fixed(value, 0));
    };
    world()
        .tweens()
        .value(&gameObject(), 0.0f, static_cast<float>(realDataResult.totalScore), timerResult)
        .onUpdate(show)
        .onComplete([self] {
            if (!self) return;
            if (self->sfx_Source) self->sfx_Source->stop();
            // The flag comes from the stored result, so it does not matter whether applyAnswer has
            // already raised the best score by the time the count-up ends.
            if (self->o_NewHighscore) self->o_NewHighscore->setActive(self->realDataResult.isNewHighscore);
            self->onCalculated = false;
        });
    // Puts 0 on the label at once instead of leaving its previous text until the tween's first
    // update.
    show(0.0f);

    if (m_hasRun) startUpload();
}

// A stored counter of 13 shows as "x12" and a stored 1 as "x0"; the lower bound keeps a stored 0
// from showing as "x-1".
void ResultManager::showCounts() {
    // The HUD counted snack points from 0; the record's counter starts at 1.
    if (t_Sunbun) t_Sunbun->setText("x" + std::to_string(std::max(0, realDataResult.totalSunbun - 1)));
    if (t_GoldSunbun) t_GoldSunbun->setText("x" + std::to_string(realDataResult.totalGoldSunbun));
    if (t_Distance) t_Distance->setText(hud::fixed(realDataResult.totalDistance, 1) + " M");
}

// ---------------------------------------------------------------------------------
// Upload and the server's answer

void ResultManager::startUpload() {
    if (!_Assetbundle::Instance) return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    // "distance" and "sunbun" are the day's totals before this run. Without a day's
    // record (its load failed at start) the upload still asks for the area, with a
    // fresh day's zeros.
    const DailyTask::MissionDetail today = hub.missionDetail.value_or(DailyTask::MissionDetail{});
    sb::Ref<ResultManager> self(this);
    sb::Routine request = ApiData::UploadScoreAfterRunning(hub.api(), realDataResult, hub.userLoginParameter, today,
                                                           [self](std::int32_t areaResult) {
                                                               if (self) self->applyAnswer(areaResult);
                                                           });
    startRoutine(std::move(request));
}

// Books the run once the upload has answered. 2 means the area was already open, 1 opens the one
// after the run's area, and any other value opens nothing; the run is added to the records in all
// three cases. The day's record must not change before this point, because the upload reports the
// totals without this run.
void ResultManager::applyAnswer(std::int32_t areaResult) {
    if (!_Assetbundle::Instance) return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    PlayerData& player = hub.playerData;
    const int area = realDataResult.areaid;

    bool opened = false;
    if (areaResult == 2) {
        sb::Log::info("AREA ALREADY UNLOCKED !");
    } else if (areaResult == 1) {
        // A run in area 0 sets entry 1. With a list of three entries, a run in area 2 gives 3,
        // which fails the range check and is only logged.
        const int next = area + 1;
        if (player.AreaUnlock && next >= 0 && static_cast<size_t>(next) < player.AreaUnlock->size()) {
            (*player.AreaUnlock)[static_cast<size_t>(next)] = 1;
            opened = true;
        } else {
            sb::Log::error("ResultManager: the server opened area " + std::to_string(next) +
                           ", which the progress record has no entry for; nothing is opened");
        }
    } else {
        sb::Log::info("SORRY YOU CANT UNLOCK NEW AREA, NO REQUIREMENT COMPLETED");
    }

    if (hub.missionDetail) {
        addRunToDay(*hub.missionDetail, realDataResult);
    } else {
        sb::Log::warning("ResultManager: no day's progress was loaded at start; this run is not added to the day's "
                         "missions and the day's record is not sent (it would replace the server's)");
    }
    // The same rounding as in addRunToDay, so the day's total and the area's total grow by the
    // same amount.
    const std::int32_t distance = recordedDistance(realDataResult.totalDistance);
    addRecord(player, area, distance, realDataResult.totalSunbun);
    recordHighestScore(player, area, realDataResult.totalScore);

    // The whole answer is applied before anything is sent, so both saves of a run
    // that opened an area carry the same record: the opened area and the run's records.
    if (opened) saveRecordOnline();
    // Each save is started as its own routine, and none waits for the answer to the one before it.
    if (hub.missionDetail) saveDayOnline();
    saveRecordOnline();
}

// Needs a living hub, which applyAnswer has checked before calling.
void ResultManager::saveRecordOnline() {
    _Assetbundle& hub = *_Assetbundle::Instance;
    // The save recounts and hands back the hub's own record; it becomes the hub's
    // playerData (already in place, so only a different record is copied).
    sb::Routine save = NewSaveLoadData::SaveFileOnline(
        hub.api(), hub.playerData, hub.userLoginParameter.user_key, hub.userLoginParameter.id,
        [](PlayerData& saved) {
            // The hub is looked up again rather than captured, since the answer arrives later and
            // the hub may be gone by then.
            if (_Assetbundle::Instance && &_Assetbundle::Instance->playerData != &saved)
                _Assetbundle::Instance->playerData = saved;
        });
    startRoutine(std::move(save));
}

// Needs both the hub and a loaded day record; applyAnswer calls it only when missionDetail holds
// one. The answer is only logged: a failed save is not repeated here.
void ResultManager::saveDayOnline() {
    _Assetbundle& hub = *_Assetbundle::Instance;
    sb::Routine save = NewSaveLoadData::SaveDailyDataOnline(hub.api(), *hub.missionDetail, hub.userLoginParameter,
                                                            [](std::int32_t stored) {
                                                                if (stored == 1)
                                                                    sb::Log::info("SUCCESS SAVE DAILY!");
                                                                else
                                                                    sb::Log::info("PROBLEM WITH SAVE DAILY");
                                                            });
    startRoutine(std::move(save));
}

// ---------------------------------------------------------------------------------
// Records

std::int32_t ResultManager::recordedDistance(float distance) {
    // 2.5 becomes 2, 3.5 becomes 4 and 1234.6 becomes 1235. The rounded value must fit in 32 bits,
    // as the cast does not check it.
    return static_cast<std::int32_t>(std::nearbyint(distance));  // the default rounding mode: halves to even
}

// The "OneRun" fields are overwritten with this run's values while the totals accumulate, so
// calling this twice for one run would count it twice. In both snack lists, index 0 holds snacks
// and index 1 golden snacks.
void ResultManager::addRunToDay(DailyTask::MissionDetail& day, const ResultDataGame& run) {
    const std::int32_t distance = recordedDistance(run.totalDistance);
    day.distanceOneRun = distance;
    day.totalDistanceRun += distance;
    sb::Log::info("total sunbun: " + std::to_string(run.totalSunbun));
    // Records read from text keep these lists at their lengths; a record built in code
    // could be shorter.
    day.sunbunCollectedOneRun.resize(std::max<size_t>(day.sunbunCollectedOneRun.size(), 2));
    // Taking the larger size means a list can only grow: length 1 becomes 2 with a zero appended,
    // length 4 stays 4.
    day.totalSunbun.resize(std::max<size_t>(day.totalSunbun.size(), 2));
    day.totalPlayedArena.resize(std::max<size_t>(day.totalPlayedArena.size(), 3));
    day.sunbunCollectedOneRun[0] = run.totalSunbun;
    day.sunbunCollectedOneRun[1] = run.totalGoldSunbun;
    day.totalSunbun[0] += run.totalSunbun;
    day.totalSunbun[1] += run.totalGoldSunbun;
    // An area outside the list counts for no arena, but the run's distance, snacks and gadgets are
    // still added.
    if (run.areaid >= 0 && static_cast<size_t>(run.areaid) < day.totalPlayedArena.size())
        day.totalPlayedArena[static_cast<size_t>(run.areaid)] += 1;
    day.usedGaget += run.usedGadget;
}

// Adds the run to the lifetime totals of its own area. Nothing happens without an achievement
// record or for an area outside 0 to 2.
void ResultManager::addRecord(PlayerData& player, int area, std::int32_t distance, std::int32_t snacks) {
    if (!player.AchivementUser) return;
    PlayerData::Achivement& a = *player.AchivementUser;
    switch (area) {
        case 0:
            a.totalDistancePre += distance;
            a.totalSunPre += snacks;
            break;
        case 1:
            a.totalDistanceFuture += distance;
            a.totalSunFuture += snacks;
            break;
        case 2:
            a.totalDistanceNow += distance;
            a.totalSunNow += snacks;
            break;
        default: break;
    }
}

// Picks the area's best-score field, or null for an unknown area, and only ever raises it: with a
// best of 500, a score of 480 or 500 changes nothing and 520 replaces it.
void ResultManager::recordHighestScore(PlayerData& player, int area, std::int32_t score) {
    if (!player.AchivementUser) return;
    PlayerData::Achivement& a = *player.AchivementUser;
    std::int32_t* best = area == 0 ? &a.highestScorePre
                         : area == 1 ? &a.highestScoreFuture
                         : area == 2 ? &a.highestScoreNow
                                     : nullptr;
    if (best && score > *best) *best = score;
}

// ---------------------------------------------------------------------------------
// Leaving

void ResultManager::MoveMainMenu() {
    // Presses during the count-up are ignored, and so are repeats, which would otherwise start a
    // second fade and a second scene load.
    if (onCalculated || m_leaving) return;
    m_leaving = true;
    startRoutine(leaveToMenu());
}

sb::Routine ResultManager::leaveToMenu() {
    if (panelTransisiton) {
        // The panel's object is switched on before the fade is played on it.
        panelTransisiton->gameObject().setActive(true);
        panelTransisiton->play("FadeIn");
    }
    // Gives the fade time to play before the scene is replaced; without a panel the wait and the
    // load still happen.
    co_await sb::waitSeconds(kLeaveSeconds);
    (void)world().loadScene("MainMenu");
}

}  // namespace game
