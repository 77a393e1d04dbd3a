/*
 * Runs the current gadget as a small state machine driven by update. A choice from the bus stores
 * the gadget in usedTools with onceTriggerUsedTools false; the next update sets the flag and
 * starts it, and later updates count timerPowerup down against tempTimerPowerup until the ratio
 * drops below zero, which posts None and returns to idle. MedPack and TitanBot branch off at the
 * start: one heals without loading a timer, the other opens an offer and goes back to idle.
 */
#include "game/world/ToolsAndPoweup.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/world/ToolNames.h"

namespace game {

namespace {

// The gadget record of a value 1..26 in the hub's progress record; null without one.
const PlayerData::ToolsUnlock* toolRecord(ListToolsEnum tool) {
    if (!_Assetbundle::Instance || !_Assetbundle::Instance->playerData.UserTools) return nullptr;
    const auto& records = *_Assetbundle::Instance->playerData.UserTools;
    // Values start at 1 because 0 is None, while records start at 0: MedPack, 26, reads record 25,
    // and None gives -1, hence null.
    const int index = static_cast<int>(tool) - 1;
    return index >= 0 && static_cast<size_t>(index) < records.size() ? &records[static_cast<size_t>(index)] : nullptr;
}

// The description texts of a gadget value in the chosen language; null without them.
const ToolsDetail* toolText(ListToolsEnum tool) {
    if (!_Assetbundle::Instance) return nullptr;
    const auto& texts = _Assetbundle::Instance->ListDatabase.databaseTools;
    const int index = static_cast<int>(tool) - 1;
    return index >= 0 && static_cast<size_t>(index) < texts.size() ? &texts[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

void ToolsAndPoweup::UpdateToolsData(const PlayerSelectionDetail& detail) {
    selection = detail;
    // RandomThreeTools keeps these values out of its offer; until this call the list is empty and
    // bars nothing.
    tools3 = detail.selection_tools;
}

// Without a progress record the gadget gets the plain 7 seconds.
float ToolsAndPoweup::durationOf(ListToolsEnum tool) {
    const PlayerData::ToolsUnlock* record = toolRecord(tool);
    return record && record->TypeTool == 1 ? kSpecialDuration : kDuration;
}

void ToolsAndPoweup::EventChoice(const void*, const ListToolsEnum& tool) {
    // The run resumes (after the offer too); the run manager puts a saved speed back.
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::GameStart);
    onceTriggerUsedTools = false;
    usedTools = tool;
    // MedPack loads no timer, so this zero is what lets its next frame fall below zero: with a
    // 0.02 s frame, -0.02 / 7 if a 7 s gadget was still acting. Timed gadgets overwrite it in
    // startTool.
    timerPowerup = 0;
    sb::Log::info("selected usedTools: " + toolName(tool));
    if (static_cast<int>(tool) > 0) showNotice(tool);
}

void ToolsAndPoweup::SelectedToolsChoice(int tool) {
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::GameStart);
    usedTools = static_cast<ListToolsEnum>(tool);
}

// The animation plays even when the label or the description is missing; the label then keeps its
// earlier text.
void ToolsAndPoweup::showNotice(ListToolsEnum tool) {
    if (!notifPowerUp) return;
    if (notifPowerUp->childCount() > 1) {
        if (auto* label = notifPowerUp->child(1)->getComponent<sb::UiLabel>()) {
            const ToolsDetail* text = toolText(tool);
            if (text) {
                label->setText(text->Normal_Desc);
            } else {
                sb::Log::error("ToolsAndPoweup: no description of gadget " + std::to_string(static_cast<int>(tool)) +
                               " in the language database; it needs one record per gadget in gadget order");
            }
        }
    }
    if (auto* animator = notifPowerUp->getComponent<sb::Animator>()) animator->play(kNoticeState, 0, 0);
}

void ToolsAndPoweup::update() {
    if (onceTriggerUsedTools) {
        timerPowerup -= static_cast<float>(world().time().deltaTime);
        // The share of time left, which the bar shows: 3.5 of 7 seconds gives 0.5.
        const float left = timerPowerup / tempTimerPowerup;  // MedPack has no timer: -inf, so it ends now
        if (timerSpriteTool) timerSpriteTool->setValue(std::clamp(left, 0.0f, 1.0f));
        if (left < 0) endTool();
        return;
    }
    if (usedTools == ListToolsEnum::None) return;
    // Set before the switch because RandomThreeTools clears it again; set afterwards, it would
    // send TitanBot into the countdown with no gadget current.
    onceTriggerUsedTools = true;
    switch (usedTools) {
        case ListToolsEnum::MedPack: {
            // No timer is set: the next frame ends it (and any gadget still acting).
            const PlayerData::ToolsUnlock* record = toolRecord(ListToolsEnum::MedPack);
            ReNotificationExtensions::PostNotification(this, ReMessageCenter::PLAYER_HEAL, record && record->TypeTool == 1);
            break;
        }
        case ListToolsEnum::TitanBot: RandomThreeTools(); break;
        default: startTool(); break;
    }
}

void ToolsAndPoweup::startTool() {
    onUseTools = true;
    // One copy counts down while the other stays fixed as the divisor for the bar.
    tempTimerPowerup = timerPowerup = durationOf(usedTools);
    sb::Log::info("POST");
    if (timerName) {
        const ToolsDetail* text = toolText(usedTools);
        timerName->setText(text ? text->Name : toolName(usedTools));
    }
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::EVENT_TOOLS, usedTools);
    if (timerSpriteTool) timerSpriteTool->setValue(1);
    showTimer(true);
}

void ToolsAndPoweup::endTool() {
    onUseTools = false;
    onceTriggerUsedTools = false;
    usedTools = ListToolsEnum::None;
    timerPowerup = tempTimerPowerup;
    tempTimerPowerup = 0;
    if (timerSpriteTool) timerSpriteTool->setValue(0);
    showTimer(false);
    // Posted after the fields are cleared, so a gadget chosen in answer to it is not wiped by this
    // method.
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::EVENT_TOOLS, ListToolsEnum::None);
}

void ToolsAndPoweup::showTimer(bool shown) {
    if (!timerSpriteTool) return;
    if (sb::GameObject* parent = timerSpriteTool->gameObject().parent()) parent->setActive(shown);
}

void ToolsAndPoweup::RandomThreeTools() {
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::Pause);
    std::vector<int> offer;
    sb::Random& random = world().random();
    // The two lists count differently: tools3 holds gadget values, offer holds indexes one lower.
    // After a draw of 5 the offer stores 4, so a second 5 is found by looking for 4.
    const auto excluded = [&](int draw) {
        return draw == static_cast<int>(ListToolsEnum::TitanBot) ||
               std::find(tools3.begin(), tools3.end(), draw) != tools3.end() ||
               std::find(offer.begin(), offer.end(), draw - 1) != offer.end();
    };
    // At most three loadout gadgets and TitanBot are left out: 22 stay to draw from.
    for (int i = 0; i < kOfferSize; ++i) {
        int draw = random.range(1, kGadgetCount + 1);
        while (excluded(draw)) draw = random.range(1, kGadgetCount + 1);
        offer.push_back(draw - 1);
    }
    // Back to idle before the offer goes out, so update starts nothing until a choice sets
    // usedTools again.
    onceTriggerUsedTools = false;
    usedTools = ListToolsEnum::None;
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::THREETOOLS_RANDOM, offer);
}

void ToolsAndPoweup::onEnable() {
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &ToolsAndPoweup::EventChoice),
                                                 ReMessageCenter::EVENT_FROM_CHOICE);
}

void ToolsAndPoweup::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &ToolsAndPoweup::EventChoice),
                                                    ReMessageCenter::EVENT_FROM_CHOICE);
}

}  // namespace game
