/*
 * Computes a rig's pose once per frame in stages that share m_state, with the extensions run after
 * each stage. Body comes before aim because aiming starts from the position that the body
 * extensions left. onEnable() puts the rig in the world's list, and leaveRigs() takes it out on
 * disable or destruction.
 */
#include "engine/anim/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace sb {

namespace {
uint64_t g_activations = 0;  // only orders rig activations
}

Transform* VirtualCamera::follow() const {
    return m_follow ? &m_follow->transform() : nullptr;
}

// Dropping the history makes the next update snap to the new target instead of gliding from the
// old one.
void VirtualCamera::setFollow(Transform* target) {
    m_follow = target ? &target->gameObject() : nullptr;
    m_hasPrevious = false;
}

Transform* VirtualCamera::lookAt() const {
    return m_lookAt ? &m_lookAt->transform() : nullptr;
}

void VirtualCamera::setLookAt(Transform* target) {
    m_lookAt = target ? &target->gameObject() : nullptr;
}

VirtualCamera::~VirtualCamera() { leaveRigs(); }

void VirtualCamera::onEnable() {
    m_activation = ++g_activations;
    m_hasPrevious = false;
    if (!m_rigs) m_rigs = &world().ensureSubsystem<CameraRigs>();
    if (!m_listed) {
        m_rigs->m_live.push_back(this);
        m_listed = true;
    }
}

void VirtualCamera::onDisable() { leaveRigs(); }

void VirtualCamera::leaveRigs() {
    // Makes the destructor's call harmless after onDisable(), and guarantees that the find below
    // succeeds.
    if (!m_listed) return;
    auto& list = m_rigs->m_live;
    list.erase(std::find(list.begin(), list.end(), this));
    m_listed = false;
}

// The extensions are collected once per update; whether each is enabled is asked at
// every stage, so one stage's callback may still switch a later one off.
void VirtualCamera::runExtensions(CameraStage stage, float dt) {
    for (CameraExtension* e : m_extensions)
        if (e->enabled()) e->postPipelineStageCallback(*this, stage, m_state, dt);
}

const CameraState& VirtualCamera::updateState(float dt) {
    const uint64_t frame = world().time().frameCount;
    // A second call in the same frame would otherwise advance the damping twice.
    if (frame == m_updatedFrame) return m_state;
    m_updatedFrame = frame;
    m_extensions.clear();
    const GameObject& object = gameObject();
    for (size_t i = 0; i < object.componentCount(); ++i)
        if (auto* e = dynamic_cast<CameraExtension*>(object.componentAt(i))) m_extensions.push_back(e);

    Transform& own = transform();
    // Last frame's position includes changes made by extensions, so damping continues from the
    // adjusted pose.
    const glm::vec3 previous = m_state.rawPosition;
    // Body.
    if (Transform* target = follow()) {
        const glm::vec3 desired = target->position() + m_followOffset;
        glm::vec3 pos = desired;
        if (m_hasPrevious) {
            for (int i = 0; i < 3; ++i) {
                if (m_damping[i] <= 0) continue;
                // Exponential decay makes the result independent of the frame rate. With damping 1
                // and dt 0.5, k is 0.9; two such steps leave 0.1 * 0.1, or 1% of the gap.
                const float k = 1.0f - std::exp(-dt * 4.60517f / m_damping[i]);  // ln(100)
                pos[i] = previous[i] + (desired[i] - previous[i]) * k;
            }
        }
        m_state.rawPosition = pos;
        m_hasPrevious = true;
    } else {
        m_state.rawPosition = own.position();
    }
    m_state.fieldOfView = m_fieldOfView;
    runExtensions(CameraStage::Body, dt);
    // Aim.
    m_state.rawOrientation = own.rotation();
    if (Transform* target = lookAt()) {
        const glm::vec3 dir = target->position() - m_state.rawPosition;
        // A target at the rig's own position gives no direction to normalize, so the object's
        // rotation is kept.
        if (glm::dot(dir, dir) > 1e-12f) m_state.rawOrientation = lookRotation(glm::normalize(dir));
    }
    runExtensions(CameraStage::Aim, dt);
    runExtensions(CameraStage::Noise, dt);
    runExtensions(CameraStage::Finalize, dt);
    if (m_follow || m_lookAt) own.setPositionAndRotation(m_state.rawPosition, m_state.rawOrientation);
    return m_state;
}

}  // namespace sb
