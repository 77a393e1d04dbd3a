/*
 * Overwrites x at the Body stage alone; y and z keep what the rig computed.
 */
#include "game/world/LockCameraX.h"

namespace game {

void LockCameraX::postPipelineStageCallback(sb::VirtualCamera&, sb::CameraStage stage, sb::CameraState& state, float) {
    if (stage == sb::CameraStage::Body) state.rawPosition.x = m_XPosition;
}

}  // namespace game
