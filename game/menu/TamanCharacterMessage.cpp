/*
 * Runs the greeting as a routine guarded by showtext: munculText starts it only while the flag is
 * clear, and greet clears it after the wait.
 */
#include "game/menu/TamanCharacterMessage.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace game {

void TamanCharacterMessage::munculText() {
    if (showtext) return;
    startRoutine(greet());
}

sb::Routine TamanCharacterMessage::greet() {
    if (auto* animator = gameObject().getComponentInChildren<sb::Animator>()) animator->play("Intro", 0, 0);
    showtext = true;
    co_await sb::waitSeconds(kGreetingSeconds);
    showtext = false;
}

}  // namespace game
