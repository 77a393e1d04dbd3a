#pragma once
// The result screen's controller: one per "Results" scene, on the object the scene's
// continue button calls. At wake-up it reads the run's result (stored under
// "ResultGame" by the run manager); at start it counts the score up on screen and,
// at the same time, uploads the run. The server's answer to the upload says whether
// the next era opens; only then are the day's progress and the lifetime records
// given the run, and both are saved online. Without a 200 answer nothing of the run
// is applied: the count and the continue button work as usual.
//
// The upload, the answer and the online saves are routines of this component, so
// leaving the screen ends them and whatever they had not applied stays unapplied.
// Scene references (labels, badge, fade, counting sound) are set by the scene builder.

#include <cstdint>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/UiLabel.h"
#include "game/data/DailyTask.h"
#include "game/data/PlayerData.h"
#include "game/data/ResultDataGame.h"

namespace game {

class ResultManager : public sb::Component {
    SB_COMPONENT(ResultManager)
public:
    static void describe(sb::TypeBuilder<ResultManager>& t) {
        t.field("t_TotalScore", &ResultManager::t_TotalScore)
            .field("o_NewHighscore", &ResultManager::o_NewHighscore)
            .field("panelTransisiton", &ResultManager::panelTransisiton)
            .field("sfx_Source", &ResultManager::sfx_Source)
            .field("timerResult", &ResultManager::timerResult)
            .field("t_Sunbun", &ResultManager::t_Sunbun)
            .field("t_GoldSunbun", &ResultManager::t_GoldSunbun)
            .field("t_Distance", &ResultManager::t_Distance);
        t.operation("MoveMainMenu", &ResultManager::MoveMainMenu);
    }

    static constexpr double kLeaveSeconds = 1.2;  // the fade before "MainMenu" loads

    // --- set in the scene ---
    sb::Ref<sb::UiLabel> t_TotalScore;            // the counted score
    sb::Ref<sb::GameObject> o_NewHighscore;       // new-best badge, shown once the count ends
    sb::Ref<sb::AnimationPlayer> panelTransisiton;  // fade panel with the clip "FadeIn"
    sb::Ref<sb::AudioSource> sfx_Source;          // counting sound, plays while the count runs
    float timerResult = 2;                        // seconds the count takes
    sb::Ref<sb::UiLabel> t_Sunbun;                // snacks collected ("x12")
    sb::Ref<sb::UiLabel> t_GoldSunbun;            // golden snacks ("x3")
    sb::Ref<sb::UiLabel> t_Distance;              // the run's distance ("123.4 M")

    // --- state ---
    ResultDataGame realDataResult;  // the record read at wake-up
    bool onCalculated = false;      // true while the score is being counted

    // Starts the count and the upload.
    void Init();
    // The continue button: nothing while counting; otherwise fade, 1.2 s, "MainMenu".
    void MoveMainMenu();
    // Adds a run's rounded distance and snack points to the lifetime totals of `area`
    // (0..2); nothing for any other area or a record without lifetime totals.
    static void addRecord(PlayerData& player, int area, std::int32_t distance, std::int32_t snacks);
    // The best score of `area` (0..2) becomes `score` when it is greater.
    static void recordHighestScore(PlayerData& player, int area, std::int32_t score);
    // The run added to the day's progress counters (logs "total sunbun: ").
    static void addRunToDay(DailyTask::MissionDetail& day, const ResultDataGame& run);
    // A run's distance as the records count it: to the nearest metre, halves to even.
    static std::int32_t recordedDistance(float distance);

    void awake() override;
    void start() override;

private:
    // Uploads the run (20004) as a routine of this component; its answer is applied.
    void startUpload();
    sb::Routine leaveToMenu();
    // The server's area result for this run, applied to the hub's records.
    void applyAnswer(std::int32_t areaResult);
    void saveRecordOnline();
    void saveDayOnline();
    void showCounts();

    bool m_awake = false;    // the wake-up ran to its end (a hub was there)
    bool m_hasRun = false;   // "ResultGame" held a readable record: there is a run to upload
    bool m_leaving = false;  // the continue fade is under way
};

}  // namespace game
