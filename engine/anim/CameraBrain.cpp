/*
 * Updates the enabled rigs, picks one and writes its pose and field of view to the camera object.
 * A rig is updated even when it loses the comparison, so its follow damping keeps running while
 * another rig is live. A switch stores the camera's pose in the blend fields; the live rig's
 * current state is the moving end of the blend.
 */
#include "engine/anim/CameraBrain.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace sb {

void CameraBrain::lateUpdate() {
    const float dt = static_cast<float>(m_ignoreTimeScale ? world().time().unscaledDeltaTime : world().time().deltaTime);
    VirtualCamera* best = nullptr;
    if (!m_rigs) m_rigs = &world().ensureSubsystem<CameraRigs>();
    m_scan.assign(m_rigs->live().begin(), m_rigs->live().end());
    for (VirtualCamera* rig : m_scan) {
        if (!rig->isActiveAndEnabled()) continue;
        rig->updateState(dt);
        if (!best || rig->priority() > best->priority() ||
            (rig->priority() == best->priority() && rig->activationStamp() > best->activationStamp()))
            best = rig;
    }
    if (!best) {
        // m_hadLive stays true, so the next rig blends in from the pose left here.
        m_live = nullptr;
        return;
    }
    Transform& t = transform();
    Camera* cam = getComponent<Camera>();
    if (best != m_live.get()) {
        // Blend from wherever the camera is now (also from the middle of a blend).
        if (m_hadLive && m_defaultBlend > 0) {
            m_blendFromPos = t.position();
            m_blendFromRot = t.rotation();
            m_blendFromFov = cam ? cam->fieldOfView() : best->state().fieldOfView;
            m_blendElapsed = 0;
            m_blendDuration = m_defaultBlend;
        } else {
            m_blendElapsed = m_blendDuration = 0;
        }
        m_live = best;
        m_hadLive = true;
    } else if (isBlending()) {
        m_blendElapsed += dt;
    }
    const CameraState& s = best->state();
    glm::vec3 pos = s.rawPosition;
    glm::quat rot = s.rawOrientation;
    float fov = s.fieldOfView;
    if (isBlending()) {
        // isBlending() implies a duration above 0. With 0.5 s of 2 s elapsed, x is 0.25 and k is
        // 0.156; on the switching frame k is 0.
        const float x = m_blendElapsed / m_blendDuration;
        const float k = x * x * (3 - 2 * x);
        pos = glm::mix(m_blendFromPos, pos, k);
        rot = glm::slerp(m_blendFromRot, rot, k);
        fov = m_blendFromFov + (fov - m_blendFromFov) * k;
    }
    t.setPositionAndRotation(pos, rot);
    if (cam) cam->setFieldOfView(fov);
}

}  // namespace sb
