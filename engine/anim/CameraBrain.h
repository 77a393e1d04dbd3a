#pragma once
// Sits on the camera object (next to sb::Camera) and gives it the pose and field
// of view of the live VirtualCamera: the active, enabled rig with the highest
// priority (among equals, the one enabled last). When the live rig changes, the
// pose blends from where the camera was over `defaultBlend` seconds (ease in and
// out; 0 cuts). Runs in its late update, after game code has moved the targets;
// scaled time unless ignoreTimeScale. With no rig, the camera stays as it is.

#include "engine/anim/VirtualCamera.h"
#include "engine/core/Component.h"

namespace sb {

class CameraBrain : public Component {
    SB_COMPONENT(CameraBrain)
public:
    static void describe(TypeBuilder<CameraBrain>& t) {
        t.field("defaultBlend", &CameraBrain::m_defaultBlend).field("ignoreTimeScale", &CameraBrain::m_ignoreTimeScale);
    }

    float defaultBlend() const { return m_defaultBlend; }
    void setDefaultBlend(float seconds) { m_defaultBlend = seconds; }
    void setIgnoreTimeScale(bool on) { m_ignoreTimeScale = on; }

    VirtualCamera* liveCamera() const { return m_live.get(); }
    bool isBlending() const { return m_blendElapsed < m_blendDuration; }

    void lateUpdate() override;

private:
    float m_defaultBlend = 2;
    bool m_ignoreTimeScale = false;

    CameraRigs* m_rigs = nullptr;         // the world's live rigs, found on the first update
    std::vector<VirtualCamera*> m_scan;  // this update's copy of them (rig updates run game code)
    Ref<VirtualCamera> m_live;
    bool m_hadLive = false;
    glm::vec3 m_blendFromPos{0.0f};
    glm::quat m_blendFromRot{1, 0, 0, 0};
    float m_blendFromFov = 60;
    float m_blendElapsed = 0, m_blendDuration = 0;
};

}  // namespace sb
