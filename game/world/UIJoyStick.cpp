/*
 * Turns the knob's offset from its rest position into stick output; a ClampRadius of 0 or less
 * yields 0.
 */
#include "game/world/UIJoyStick.h"

namespace game {

void UIJoyStick::awake() { posDivision = clampRadius > 0 ? 1.0f / clampRadius : 0.0f; }

void UIJoyStick::onKnobMoved(glm::vec2) {
    const glm::vec3 offset = knob().transform().localPosition() - restPosition;
    joyStickPosX = offset.x * posDivision;
    joyStickPosY = offset.y * posDivision;
}

}  // namespace game
