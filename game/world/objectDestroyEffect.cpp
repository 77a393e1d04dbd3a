/*
 * Swaps this object for a broken copy and throws the copy's rigid bodies outwards from where it
 * stood.
 */
#include "game/world/objectDestroyEffect.h"

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void objectDestroyEffect::obstacleDestroyed() {
    if (!destroyVersion) {
        sb::Log::warning("objectDestroyEffect on \"" + gameObject().name() +
                         "\": no destroyVersion to break into (set it to the broken model)");
        return;
    }
    sb::Transform& self = transform();
    const glm::vec3 centre = self.position();
    sb::GameObject* copy = world().instantiate(*destroyVersion);
    // The pose is set before the loop, because the push directions are measured from the bodies'
    // positions.
    copy->transform().setPositionAndRotation(centre, self.rotation());
    for (auto* body : copy->getComponentsInChildren<sb::Rigidbody>()) {
        sb::Log::info("lala");
        const glm::vec3 away = body->transform().position() - centre;
        // A body at the very centre has no outward direction: it gets no push.
        const float length = glm::length(away);
        // Dividing by the length leaves only the direction: an offset of (0, 3, 4), length 5, is
        // pushed by (0, 0.6, 0.8) times breakForce.
        if (length > 0) body->addForce(away / length * breakForce, sb::ForceMode::Force);
    }
    gameObject().setActive(false);
}

}  // namespace game
