#include "game/world/BlobShadow.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"

namespace game {

float BlobShadow::shrinkAt(float height, float fadeHeight) {
    if (fadeHeight <= 0) return 1;
    const float t = std::clamp(height / fadeHeight, 0.0f, 1.0f);
    return 1 - (1 - kSmallest) * t;
}

void BlobShadow::lateUpdate() {
    sb::Transform* parent = transform().parent();
    sb::PhysicsWorld* physics = parent ? sb::physicsOf(*this) : nullptr;
    auto* disc = getComponent<sb::MeshRenderer>();
    if (!physics) return;

    // From a little above the feet, so standing on the ground still finds it; solid
    // shapes that are not ground (a wall top, the character's own capsule) are
    // stepped through.
    glm::vec3 origin = parent->position() + glm::vec3(0, 0.5f, 0);
    float travelled = 0;
    std::optional<sb::RaycastHit> ground;
    for (int i = 0; i < 4 && travelled < maxDistance; ++i) {
        auto hit = physics->raycast(origin, {0, -1, 0}, maxDistance - travelled, sb::kDefaultRaycastLayers,
                                    sb::QueryTriggers::Ignore);
        if (!hit) break;
        if (hit->collider->gameObject().compareTag("Ground")) {
            ground = hit;
            break;
        }
        travelled += hit->distance + 0.01f;
        origin = hit->point - glm::vec3(0, 0.01f, 0);
    }
    if (disc) disc->setEnabled(ground.has_value());
    if (!ground) return;

    const float height = std::max(0.0f, parent->position().y - ground->point.y);
    const float share = shrinkAt(height, fadeHeight);
    transform().setPosition(ground->point + glm::vec3(0, kLift, 0));
    transform().setRotation(glm::quat(1, 0, 0, 0));
    // The disc's mesh is one unit across; under a grown or shrunk character it
    // scales along with it, as a real shadow would.
    const float flat = size * share;
    transform().setLocalScale({flat, 1, flat});
    if (disc && disc->sharedMaterial()) {
        const std::shared_ptr<sb::Material> m = disc->material();
        glm::vec4 c = m->color();
        c.a = opacity * share;
        m->setColor(c);
    }
}

}  // namespace game
