#pragma once
// A vertical follower for a camera: every physics step the object eases its height
// towards its target's height plus `offset`, keeping its own x and z. On the room's
// camera, following the walking character up and down.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class CameraControl : public sb::Component {
    SB_COMPONENT(CameraControl)
public:
    static void describe(sb::TypeBuilder<CameraControl>& t) {
        t.field("targetFollow", &CameraControl::targetFollow)
            .field("offset", &CameraControl::offset)
            .field("smoother", &CameraControl::smoother);
    }

    sb::Ref<sb::GameObject> targetFollow;
    float offset = 0;    // height above the target
    float smoother = 0;  // share of the gap closed per second

    void fixedUpdate() override;
};

}  // namespace game
