#pragma once
// The physics simulation (Bullet), a World subsystem:
//     auto& physics = world.addSubsystem<sb::PhysicsWorld>();
// Each fixed step: objects moved by their transform are carried into the
// simulation, the world steps once by dt (no sub-steps), dynamic bodies' poses are
// written back to their transforms, then trigger and collision enter/exit are
// raised on the components of both objects (and of their bodies' objects), in a
// fixed order. Same inputs, same results.
//
// Grouping: colliders that move together under one body (a Rigidbody, a
// CharacterController, or the root object of colliders without one) are one
// compound in the simulation, so moving a root with many colliders costs one
// update; each collider keeps its own identity for contacts, triggers and queries.
// Colliders of the same group never touch each other; two static groups never
// touch. Collision callbacks need a dynamic body on one side, trigger callbacks a
// body or character controller on one side.
//
// Callbacks reach the components of active objects (enabled or not, as in common
// engines); they walk a snapshot, so callbacks may disable, destroy or create
// anything. A collider that is disabled or destroyed while touching raises no exit.
// Main thread only.

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Ray.h"

namespace sb {

constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

enum class QueryTriggers { Collide, Ignore };

class PhysicsWorld final : public Subsystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    glm::vec3 gravity() const { return m_gravity; }
    void setGravity(const glm::vec3& g);

    // Whether colliders on layers a and b (0..31) touch; all pairs do by default.
    void setLayerCollision(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    void fixedStep(double dt) override;

    // The nearest collider hit within maxDistance along `direction` (need not be
    // unit) on a layer in layerMask. A ray that starts inside a shape does not hit it.
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                      uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide) {
        return raycast(ray.origin, ray.direction, maxDistance, layerMask, triggers);
    }
    // Every collider on a layer in layerMask whose shape has a point within `radius`
    // of `center`, each once, in registration order.
    std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide);

    // Steps so far (for diagnostics and tests).
    uint64_t stepCount() const { return m_steps; }

    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;

    // Called by the components as they become live or stop being live.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);  // shape, centre, trigger flag or material
    void addBody(Component& body);      // Rigidbody or CharacterController
    void removeBody(Component& body);
    void bodyChanged(Rigidbody& rb);    // mass, gravity, kinematic flag, rotation lock
    uint32_t moveCharacter(CharacterController& cc, const glm::vec3& motion);

    glm::vec3 m_gravity{0.0f, -9.81f, 0.0f};
    uint32_t m_layerMatrix[32];
    uint64_t m_steps = 0;
    std::unique_ptr<Impl> m_impl;
};

// The PhysicsWorld of the component's World, or nullptr (logged once) if it has none.
PhysicsWorld* physicsOf(Component& c);

}  // namespace sb
