#pragma once
// The daily-mission panel of the main menu: one per "MainMenu" scene, on an object
// that stays active while the menu runs (the panel itself may be hidden). When it
// starts it judges the day's missions on the day's counters (both held by the hub),
// fills one row per mission of the day (text, tick, progress bar, raw count such as
// "1800/1500") and shows the panel, unless it was closed since the program started.
//
// References are set by the scene builder (game/scenes/MenuDailyPanels.cpp); the
// rows are filled as far as both the scene's rows and the day's missions go, and a
// row the day has no mission for is hidden. Without a hub nothing is filled (the
// menu's own manager sends the player through the boot first).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiToggle.h"

namespace game {

class dailyMissionManager : public sb::Component {
    SB_COMPONENT(dailyMissionManager)
public:
    static void describe(sb::TypeBuilder<dailyMissionManager>& t) {
        t.field("dailyPanel", &dailyMissionManager::dailyPanel)
            .field("listDailyMissionText", &dailyMissionManager::listDailyMissionText)
            .field("toggleDailyTask", &dailyMissionManager::toggleDailyTask)
            .field("listprogress", &dailyMissionManager::listprogress)
            .field("progressBars", &dailyMissionManager::progressBars)
            .field("missionRows", &dailyMissionManager::missionRows)
            .field("maxprogressMission", &dailyMissionManager::maxprogressMission);
        t.operation("initializeDaily", &dailyMissionManager::initializeDaily)
            .operation("closedailyPanel", &dailyMissionManager::closedailyPanel);
    }

    // The catalogue's targets, index = mission id - 1.
    static std::vector<std::int32_t> catalogueTargets();

    // --- set in the scene ---
    sb::Ref<sb::GameObject> dailyPanel;                   // the panel root
    std::vector<sb::Ref<sb::UiLabel>> listDailyMissionText;  // one per mission row: the mission's text
    std::vector<sb::Ref<sb::UiToggle>> toggleDailyTask;      // one per row: the tick
    std::vector<sb::Ref<sb::UiLabel>> listprogress;          // one per row: "current/target"
    std::vector<sb::Ref<sb::UiProgressBar>> progressBars;    // one per row: current / target, full at the target
    std::vector<sb::Ref<sb::GameObject>> missionRows;        // one per row: hidden when the day has no mission for it
    std::vector<std::int32_t> maxprogressMission = catalogueTargets();  // 33 targets, index = mission id - 1

    // Judges the day's missions (CheckDailyMission on the hub's records) and fills the
    // rows; shows the panel unless the hub's dailyMissionOpen is set.
    void initializeDaily();
    // The decimal text of the counter mission `id` measures, as the progress label
    // shows it (never capped at the target); " " for an id outside the catalogue.
    std::string currentProgres(int id) const;
    // The panel's close button: hides the panel and sets the hub's dailyMissionOpen,
    // so it does not open by itself again until the program starts anew.
    void closedailyPanel();

    void start() override { initializeDaily(); }
};

}  // namespace game
