/*
 * Turns the selected card's model towards the camera each frame, about one axis.
 */
#include "game/menu/LookAtCamera.h"

#include "engine/core/World.h"

namespace game {

void LookAtCamera::awake() {
    if (!cam) cam = sb::Camera::main(world());
}

void LookAtCamera::update() {
    if (!selectedMarker || !forLookTarget || !cam) return;
    if (selectedMarker() != &gameObject()) return;
    sb::Transform& turned = forLookTarget->transform();
    turned.lookAt(cam->transform().position(), {0, 1, 0});
    // lookAt may also tilt the model; this drops the tilt.
    turned.setLocalEulerAngles({0, turned.localEulerAngles().y, 0});
}

}  // namespace game
