#pragma once
// The run HUD: distance, score, best score, snack count, health bar, the
// three-gadget choice panel and the tutorial panel. It lives on the run manager's
// object; its UI references are plain fields the scene builder sets. The run
// manager writes the distance and score labels every unpaused frame; this component
// shows what the bus reports ("TRIGGER_COIN", "UPDATE_HP", "THREETOOLS_RANDOM",
// "EVENT_FROM_CHOICE"), observed while enabled.
//
// The health bar animates with value tweens on this object, so the bend's cancel-all
// also stops a bar animation where it is.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "game/data/CharacterHP.h"
#include "game/data/GameEnums.h"
#include "game/data/SunbunItem.h"

namespace game {

class ToolsAndPoweup;

class UIManagerGame : public sb::Component {
    SB_COMPONENT(UIManagerGame)
public:
    static void describe(sb::TypeBuilder<UIManagerGame>& t) {
        t.field("_healtpoint", &UIManagerGame::_healtpoint)
            .field("coinUi", &UIManagerGame::coinUi)
            .field("distancePlayer", &UIManagerGame::distancePlayer)
            .field("totalScore", &UIManagerGame::totalScore)
            .field("highScore", &UIManagerGame::highScore)
            .field("panelToolsSelection", &UIManagerGame::panelToolsSelection)
            .field("buttonChoices", &UIManagerGame::buttonChoices)
            .field("grid", &UIManagerGame::grid)
            .field("panelTutorial", &UIManagerGame::panelTutorial);
        t.operation("SelectTools", &UIManagerGame::SelectTools).operation("TutorialClose", &UIManagerGame::TutorialClose);
    }

    static constexpr double kFirstFillSeconds = 2.0;  // the run's first health bar fill, from empty
    static constexpr double kHealthMoveSeconds = 0.5; // every later change

    sb::Ref<ToolsAndPoweup> toolsController;        // the gadget controller on this object
    sb::Ref<sb::UiProgressBar> _healtpoint;         // health, 0..1
    sb::Ref<sb::UiLabel> coinUi;                    // "x" and the snack points of the run
    sb::Ref<sb::UiLabel> distancePlayer;            // "12.5 M"
    sb::Ref<sb::UiLabel> totalScore;                // the score, whole
    sb::Ref<sb::UiLabel> highScore;                 // the era's best score, whole
    sb::Ref<sb::GameObject> panelToolsSelection;    // the three-gadget choice panel
    std::vector<sb::Ref<sb::UiButton>> buttonChoices;  // its buttons in panel order (each with a ForTagoOnly)
    sb::Ref<sb::UiGrid> grid;                       // lays out the buttons shown
    sb::Ref<sb::GameObject> panelTutorial;          // shown until the first tutorial is closed
    bool onFirstApperance = false;                  // the health bar had its first fill
    int cointemp = 0;                               // snack points shown (starts at 0)

    // "TRIGGER_COIN": the snack counter.
    void CoinTriggerUI(const void* sender, const SunbunItem& data);
    // "UPDATE_HP": the bar fills from empty in 2 s the first time, then moves in 0.5 s.
    void UpdateHealthPoint(const void* sender, const CharacterHP& data);
    // "THREETOOLS_RANDOM": one choice button per zero-based gadget index, then the panel.
    void ToolsTiggers(const void* sender, const std::vector<int>& data);
    // "EVENT_FROM_CHOICE": closes the choice panel if it is showing.
    void RemoveUIPanelSelection(const void* sender, const ListToolsEnum& data);
    // A choice button bound straight to the gadget controller: `id` is the zero-based index as text.
    void SelectTools(std::string id);
    // The tutorial's close button: hides it, starts the intro, remembers it was seen.
    void TutorialClose();

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void animateHealth(float from, float to, double seconds);

    uint64_t m_barTween = 0;  // the bar's animation under way, replaced by the next one
};

}  // namespace game
