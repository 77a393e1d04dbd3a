#include "game/scan/CardTrackable.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace game {

void CardTrackable::OnTrackSuccess(int id, const std::string& name, const glm::mat4& pose) {
    (void)name;
    m_lastId = id;
    if (sb::Camera* camera = sb::Camera::main(world())) {
        // The tracker looks down -z, our cameras along +z: flip z into the camera's
        // local space. The card's x stays x, its face normal becomes the model's up
        // and its top edge the forward axis, a proper rotation again after the flip.
        const glm::mat4 flip = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
        const glm::mat4 m = flip * pose;
        const glm::mat3 axes(glm::normalize(glm::vec3(m[0])), glm::normalize(glm::vec3(m[2])),
                             glm::normalize(glm::vec3(m[1])));
        const sb::Transform& eye = camera->transform();
        glm::vec3 position = eye.position() + eye.rotation() * (glm::vec3(m[3]) * unitsPerMetre);
        glm::quat rotation = eye.rotation() * glm::quat_cast(axes);
        const sb::Time& time = world().time();
        if (m_placedFrame != 0 && m_placedFrame + 1 >= time.frameCount && smoothingSeconds > 0) {
            // Still in view: move the part of the way that time allows.
            const float step = 1 - std::exp(-static_cast<float>(time.deltaTime) / smoothingSeconds);
            position = glm::mix(transform().position(), position, step);
            rotation = glm::slerp(transform().rotation(), rotation, step);
        }
        m_placedFrame = time.frameCount;
        transform().setPositionAndRotation(position, rotation);
    }
    if (!m_shown) showRenderers(true);
}

void CardTrackable::OnTrackFail() {
    if (m_shown) showRenderers(false);
}

void CardTrackable::showRenderers(bool on) {
    m_shown = on;
    for (sb::MeshRenderer* r : gameObject().getComponentsInChildren<sb::MeshRenderer>(true)) r->setEnabled(on);
    for (sb::ParticleSystem* p : gameObject().getComponentsInChildren<sb::ParticleSystem>(true)) p->setEnabled(on);
}

}  // namespace game
