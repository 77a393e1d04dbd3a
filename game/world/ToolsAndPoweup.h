#pragma once
// The gadget controller of a run, on the run manager's object (one per run scene,
// owned by that object). It makes a gadget current when the character touches its
// pickup or a choice button posts it ("EVENT_FROM_CHOICE", observed while enabled),
// and from its update starts it on the next frame: it shows the gadget's notice,
// times the gadget (7 s, 14 s for a special edition) on the timer bar and announces
// the effect's start ("EVENT_TOOLS" with the gadget) and end ("EVENT_TOOLS" with
// None). The listeners carry the effects out (character, run manager, snacks,
// obstacles). MedPack heals ("PLAYER_HEAL") and ends on the next frame, which also
// ends any gadget still acting; TitanBot pauses the run and offers three gadgets
// ("THREETOOLS_RANDOM"). A gadget chosen while another acts replaces it with no
// None between: the listeners keep both effects until the new gadget's None.
//
// The run's gadget UI, by object path in the run scene (what a player taps):
//   "Hud/ChoicePanel/Grid/Choice0", ".../Choice1", ".../Choice2"  the offer's three
//       buttons (UiButton; shown only while the offer is open, the run paused)
//   "Hud/FlyButton"      the fly button (UiButton; shown when HeliCap is unlocked)
//   BlastTube's taps: any press of the primary pointer on the screen fires a wind
//       projectile (at most one per 0.7 s); the run reads the raw pointer, so a tap
//       in the middle of the screen, away from the buttons, is the one to make
//   EndlessRope / LongReach: holding the pointer on a snack (tag "Coin") pulls it in
//   "Hud/GadgetNotice"   the notice (its "Description" label; animator state "powerUpNotif")
//   "Hud/GadgetTimer"    the timer card, shown while a timed gadget acts; its "Bar"
//       (UiProgressBar) runs from 1 to 0 and "Name" names the gadget

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "game/data/GameEnums.h"
#include "game/data/PlayerSelectionDetail.h"

namespace game {

// Kinds of gadget effect, for content and tools; the gadget logic is keyed on
// ListToolsEnum and never consults it.
enum class ToolsTimeDetail : std::int32_t {
    None = 0,
    Invincible = 1,
    BigCharacter = 2,
    SlowSpeedPlatform = 3,
    BodySlamDestroy = 4,
    AreaDestroy = 5,
    TouchDestroy = 6,
    MagnetTouch = 7,
    MagnetAuto = 8,
    RandomPoint = 9,
    LiftObject = 10,
    BlowAway = 11,
};

class ToolsAndPoweup : public sb::Component {
    SB_COMPONENT(ToolsAndPoweup)
public:
    static void describe(sb::TypeBuilder<ToolsAndPoweup>& t) {
        t.field("timerSpriteTool", &ToolsAndPoweup::timerSpriteTool)
            .field("notifPowerUp", &ToolsAndPoweup::notifPowerUp)
            .field("timerName", &ToolsAndPoweup::timerName);
        t.operation("SelectedToolsChoice", &ToolsAndPoweup::SelectedToolsChoice);
    }

    static constexpr float kDuration = 7;         // seconds a gadget acts
    static constexpr float kSpecialDuration = 14;  // ... and its special edition
    static constexpr int kOfferSize = 3;
    static constexpr const char* kNoticeState = "powerUpNotif";

    bool onUseTools = false;                     // a timed gadget acts (no pickups are laid meanwhile)
    ListToolsEnum usedTools = ListToolsEnum::None;  // the gadget to start, or acting
    bool onceTriggerUsedTools = false;           // usedTools has been started
    float timerPowerup = 0;                      // seconds left
    float tempTimerPowerup = 0;                  // duration of the acting gadget
    sb::Ref<sb::UiProgressBar> timerSpriteTool;  // the timer bar; its parent shows while a gadget acts
    std::vector<int> tools3;                     // the loadout's gadget values
    sb::Ref<sb::GameObject> notifPowerUp;        // the notice: second child the label, animator "powerUpNotif"
    sb::Ref<sb::UiLabel> timerName;              // optional: the acting gadget's name beside the bar
    PlayerSelectionDetail selection;             // the whole loadout, as handed over

    // Called by name by the run manager at the start of the run: keeps the loadout.
    void UpdateToolsData(const PlayerSelectionDetail& detail);
    // "EVENT_FROM_CHOICE": resumes the run, makes `tool` current and shows its notice.
    void EventChoice(const void* sender, const ListToolsEnum& tool);
    // The HUD's second choice path: resumes the run and makes `tool` current (no notice).
    void SelectedToolsChoice(int tool);
    // TitanBot: pauses the run and posts three distinct gadget indexes that are
    // neither TitanBot nor in the loadout.
    void RandomThreeTools();
    // Seconds the gadget acts: 14 for a special edition (TypeTool 1), else 7.
    static float durationOf(ListToolsEnum tool);

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void endTool();
    void startTool();
    void showNotice(ListToolsEnum tool);
    void showTimer(bool shown);
};

}  // namespace game
