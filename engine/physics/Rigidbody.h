#pragma once
// A simulated body on a scene object. Colliders on its object and descendants (down
// to the next Rigidbody) form its shape. Dynamic bodies are moved by the
// PhysicsWorld, which writes their pose back to the transform after each step;
// kinematic bodies follow their transform and push dynamic ones. Moving a dynamic
// body's transform teleports it and keeps its velocity. Bodies never sleep.
// The centre of mass is the object's origin.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace sb {

class PhysicsWorld;
namespace detail {
struct Group;
}

// How addForce is applied: Force and Acceleration act over the next step
// (Acceleration ignores mass); Impulse and VelocityChange change the velocity at
// once (VelocityChange ignores mass).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody final : public Component {
    SB_COMPONENT(Rigidbody)
public:
    static void describe(TypeBuilder<Rigidbody>& t);
    ~Rigidbody() override;

    float mass() const { return m_mass; }
    void setMass(float mass);  // must be positive
    // Velocity damping per second: v *= 1 / (1 + drag * dt) each step.
    float drag() const { return m_drag; }
    void setDrag(float d) { m_drag = d; }
    float angularDrag() const { return m_angularDrag; }
    void setAngularDrag(float d) { m_angularDrag = d; }
    bool useGravity() const { return m_useGravity; }
    void setUseGravity(bool use);
    bool isKinematic() const { return m_isKinematic; }
    void setIsKinematic(bool kinematic);
    bool freezeRotation() const { return m_freezeRotation; }
    void setFreezeRotation(bool freeze);

    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const glm::vec3& w);
    glm::vec3 position() const;  // world position of the body (its object's origin)

    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // A push away from `position`: along the line from (position - up * upwardsModifier)
    // to this body, of size force * (1 - distance / radius) where distance is from
    // `position` to the body; nothing beyond the radius; radius 0 means no falloff.
    void addExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    float m_mass = 1;
    float m_drag = 0;
    float m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    bool m_freezeRotation = false;
    glm::vec3 m_velocity{0.0f};         // kept while out of the simulation
    glm::vec3 m_angularVelocity{0.0f};  // kept while out of the simulation
    PhysicsWorld* m_physics = nullptr;  // set while registered
    detail::Group* m_group = nullptr;   // the physics world's body for it
};

}  // namespace sb
