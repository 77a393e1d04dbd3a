/*
 * Restarts the UI tweeners gathered once at wake-up whenever the object is enabled, so a tweener
 * added after wake-up is not replayed; hiding is a delayed call.
 */
#include "game/world/ResetTweener.h"

#include "engine/core/GameObject.h"

namespace game {

void ResetTweener::awake() {
    tweeners.clear();
    for (auto* t : gameObject().getComponents<sb::UiTweener>()) tweeners.emplace_back(t);
}

void ResetTweener::onEnable() {
    for (auto& t : tweeners) {
        if (!t) continue;
        t->resetToBeginning();
        t->playForward();
    }
}

void ResetTweener::TurnOffTweener() { invoke("HideObject", kHideSeconds); }

void ResetTweener::HideObject() { gameObject().setActive(false); }

}  // namespace game
