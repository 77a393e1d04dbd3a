#pragma once
// Two-finger zoom of the device camera in the card-scan view: fingers spreading
// apart zoom in, pinching zooms out, by CameraZoomSpeed per pixel of change in their
// distance. The zoom is kept within 0 .. the camera's largest zoom factor and handed
// to the camera as a whole number (the camera holds it within its own range, so 0
// and 1 are both its widest view). Frames with fewer or more than two touches leave
// it alone. A standalone component; the scan scene's builder adds it.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Input.h"

namespace game {

class PinchZoom : public sb::Component {
    SB_COMPONENT(PinchZoom)
public:
    static void describe(sb::TypeBuilder<PinchZoom>& t) {
        t.field("CameraZoomSpeed", &PinchZoom::CameraZoomSpeed).field("CurrentCameraZoom", &PinchZoom::CurrentCameraZoom);
    }

    float CameraZoomSpeed = 0.05f;
    float CurrentCameraZoom = 0;
    sb::Touch tZero, tOne;                  // the two touches of the frame
    glm::vec2 tZeroPrevious{0}, tOnePrevious{0};
    float prevTouchDeltaMag = 0, touchDeltaMag = 0, deltaMagnitudediff = 0;

    void update() override;
};

}  // namespace game
