/*
 * Turns the changing distance between exactly two touches into a running camera zoom.
 */
#include "game/menu/PinchZoom.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/device/DeviceCamera.h"

namespace game {

void PinchZoom::update() {
    const sb::Input& input = world().input();
    if (input.touchCount() != 2) return;
    tZero = input.getTouch(0);
    tOne = input.getTouch(1);
    tZeroPrevious = tZero.position - tZero.deltaPosition;
    tOnePrevious = tOne.position - tOne.deltaPosition;
    prevTouchDeltaMag = glm::distance(tZeroPrevious, tOnePrevious);
    touchDeltaMag = glm::distance(tZero.position, tOne.position);
    deltaMagnitudediff = touchDeltaMag - prevTouchDeltaMag;

    sb::DeviceCamera* camera = world().subsystem<sb::DeviceCamera>();
    const auto range = camera ? camera->zoomRange() : std::nullopt;
    // Without a camera or range the maximum is 0, so the clamp resets the zoom.
    const float maxZoom = range ? range->max : 0;
    CurrentCameraZoom = std::clamp(CurrentCameraZoom + deltaMagnitudediff * CameraZoomSpeed, 0.0f, maxZoom);
    // Only whole steps reach the camera: 2.7 is sent as 2, but the fraction stays stored, so slow
    // pinches add up.
    if (camera) camera->setZoom(float(int(CurrentCameraZoom)));
}

}  // namespace game
