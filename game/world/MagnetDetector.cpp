/*
 * Sends each snack that enters the trigger a message with the magnet's parent as its target.
 */
#include "game/world/MagnetDetector.h"

#include <any>

#include "engine/physics/Collider.h"

namespace game {

void MagnetDetector::awake() { parentTransform = gameObject().parent(); }

void MagnetDetector::onTriggerEnter(sb::Collider& other) {
    sb::GameObject& snack = other.gameObject();
    if (!parentTransform || (!snack.compareTag("Sunbun") && !snack.compareTag("Coin"))) return;
    // std::any matches exact types and the receiver takes an sb::GameObject*, so the plain pointer
    // goes in, not the Ref.
    snack.sendMessage("ActivatedMagnetMode", std::any(parentTransform.get()));
}

}  // namespace game
