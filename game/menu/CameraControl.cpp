/*
 * Moves an object's height a step closer to its target's on each fixed update.
 */
#include "game/menu/CameraControl.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/World.h"

namespace game {

void CameraControl::fixedUpdate() {
    if (!targetFollow) return;
    const float height = targetFollow->transform().position().y + offset;
    const glm::vec3 here = transform().position();
    if (here.y == height) return;
    // With smoother 5 and a 0.02 s step, t is 0.1; the clamp prevents overshoot.
    const float t = std::clamp(smoother * float(world().time().fixedDeltaTime), 0.0f, 1.0f);
    transform().setPosition(glm::mix(here, glm::vec3(here.x, height, here.z), t));
}

}  // namespace game
