#pragma once
// A camera rig extension that pins the x of the rig's computed position (after its
// body stage) to m_XPosition, so a rig that follows the character keeps the camera
// centred on the track instead of swinging sideways with every step. Sits on the
// rig's object next to its VirtualCamera.

#include "engine/anim/VirtualCamera.h"

namespace game {

class LockCameraX : public sb::CameraExtension {
    SB_COMPONENT(LockCameraX)
public:
    static void describe(sb::TypeBuilder<LockCameraX>& t) { t.field("m_XPosition", &LockCameraX::m_XPosition); }
    float m_XPosition = 10;

    void postPipelineStageCallback(sb::VirtualCamera& rig, sb::CameraStage stage, sb::CameraState& state,
                                   float deltaTime) override;
};

}  // namespace game
