/*
 * Turns bus messages into changes on the run's HUD and passes the player's choices back to the
 * gadget controller and the bus. Handlers are registered while the component is enabled, and each
 * one writes straight to its widgets. The snack total, the first-fill flag and the id of the
 * running bar animation are the state carried from one message to the next.
 */
#include "game/run/UIManagerGame.h"

#include <charconv>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/ToolsAndPoweup.h"

namespace game {

// With no stored settings the tutorial counts as unseen and is shown.
void UIManagerGame::awake() {
    toolsController = getComponent<ToolsAndPoweup>();
    const bool seen = world().hasSettings() && world().settings().getInt(SettingsKeys::TutorialOpen) == 1;
    if (panelTutorial) panelTutorial->setActive(!seen);
}

void UIManagerGame::CoinTriggerUI(const void*, const SunbunItem& data) {
    // The total grows even when no label is set. With 5 shown, a snack worth 3 points gives "x8".
    cointemp += data.point;
    if (coinUi) coinUi->setText("x" + std::to_string(cointemp));
}

void UIManagerGame::UpdateHealthPoint(const void*, const CharacterHP& data) {
    // The first report only triggers the opening fill, which runs to full whatever health it
    // carries; its numbers are not read.
    if (!onFirstApperance) {
        onFirstApperance = true;
        animateHealth(0.0f, 1.0f, kFirstFillSeconds);
        return;
    }
    // A maximum of zero or less gives an empty bar instead of a division by zero.
    const float target = data.maxHP > 0 ? data.currentHp / data.maxHP : 0.0f;
    // Starting from the value on display lets a hit during a running animation carry on from there
    // without a jump.
    animateHealth(_healtpoint ? _healtpoint->getValue() : 0.0f, target, kHealthMoveSeconds);
}

void UIManagerGame::animateHealth(float from, float to, double seconds) {
    // Two animations on one bar would fight, and the longer first fill would end
    // last, showing full health after a hit: the new one replaces the old one.
    sb::Tweens& tweens = world().tweens();
    tweens.cancel(m_barTween);
    // The callback runs on later frames, so it holds its own copy of the reference and tests it at
    // every step.
    sb::Ref<sb::UiProgressBar> bar = _healtpoint;
    m_barTween = tweens.value(&gameObject(), from, to, seconds)
                     .onUpdate([bar](float v) {
                         if (bar) bar->setValue(v);
                     })
                     .id();
}

void UIManagerGame::ToolsTiggers(const void*, const std::vector<int>& data) {
    const auto* tools = _Assetbundle::Instance ? &_Assetbundle::Instance->ListDatabase.databaseTools : nullptr;
    // Position in the message picks the button, the value picks the gadget: {4, 1, 7} puts gadget
    // 4 on button 0. A missing button drops only its own offer.
    for (size_t a = 0; a < data.size(); ++a) {
        if (a >= buttonChoices.size() || !buttonChoices[a]) {
            sb::Log::error("UIManagerGame: no choice button " + std::to_string(a) +
                           " for the offered gadget; the panel needs one button per offered gadget");
            continue;
        }
        sb::GameObject& button = buttonChoices[a]->gameObject();
        button.setActive(true);
        const int index = data[a];
        std::string name;
        // A negative or too large index, or no loaded database, leaves the name empty, yet the
        // button is still shown and tagged with that index.
        if (tools && index >= 0 && static_cast<size_t>(index) < tools->size())
            name = (*tools)[static_cast<size_t>(index)].Name;
        else
            sb::Log::error("UIManagerGame: no gadget record " + std::to_string(index) + " in the language database");
        if (auto* tag = button.getComponent<ForTagoOnly>()) {
            tag->name = name;
            tag->id = index;
        }
        if (button.childCount() > 0)
            if (auto* label = button.child(0)->getComponent<sb::UiLabel>()) label->setText(name);
    }
    if (panelToolsSelection) panelToolsSelection->setActive(true);
    // The grid comes last because it lays out the buttons just switched on.
    if (grid) grid->reposition();
}

void UIManagerGame::RemoveUIPanelSelection(const void*, const ListToolsEnum&) {
    if (!panelToolsSelection || !panelToolsSelection->activeSelf()) return;
    for (auto& button : buttonChoices)
        if (button) button->gameObject().setActive(false);
    panelToolsSelection->setActive(false);
}

void UIManagerGame::SelectTools(std::string id) {
    int index = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), index);
    // The whole text must be a number: "2" passes, while "", "2a", " 2" and a value too big for
    // int are refused. "-1" parses, so the range is not checked here.
    if (error != std::errc() || end != id.data() + id.size()) {
        sb::Log::error("UIManagerGame: SelectTools needs a gadget index as text, got \"" + id + "\"");
        return;
    }
    if (toolsController) toolsController->SelectedToolsChoice(index);
    if (panelToolsSelection) panelToolsSelection->setActive(false);
}

void UIManagerGame::TutorialClose() {
    if (panelTutorial) panelTutorial->setActive(false);
    // TimelinerController answers this message by scheduling the intro's end. The stored 1 serves
    // later scenes, where both wake-ups read it: the panel stays hidden and the intro is timed
    // from the start.
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::TUTORIAL_OPEN);
    if (world().hasSettings()) world().settings().setInt(SettingsKeys::TutorialOpen, 1);
}

void UIManagerGame::onEnable() {
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &UIManagerGame::CoinTriggerUI), ReMessageCenter::TRIGGER_COIN);
    bus.AddObserver(Handler::of(this, &UIManagerGame::UpdateHealthPoint), ReMessageCenter::UPDATE_HP);
    bus.AddObserver(Handler::of(this, &UIManagerGame::ToolsTiggers), ReMessageCenter::THREETOOLS_RANDOM);
    bus.AddObserver(Handler::of(this, &UIManagerGame::RemoveUIPanelSelection), ReMessageCenter::EVENT_FROM_CHOICE);
}

// Mirrors onEnable: each removal names the same method and message as its registration, so a new
// observer needs a line in both.
void UIManagerGame::onDisable() {
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &UIManagerGame::CoinTriggerUI), ReMessageCenter::TRIGGER_COIN);
    bus.RemoveObserver(Handler::of(this, &UIManagerGame::UpdateHealthPoint), ReMessageCenter::UPDATE_HP);
    bus.RemoveObserver(Handler::of(this, &UIManagerGame::ToolsTiggers), ReMessageCenter::THREETOOLS_RANDOM);
    bus.RemoveObserver(Handler::of(this, &UIManagerGame::RemoveUIPanelSelection), ReMessageCenter::EVENT_FROM_CHOICE);
}

}  // namespace game
