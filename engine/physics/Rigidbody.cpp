/*
 * Keeps a body's settings and velocities on the component and passes them to the simulation while
 * the body is registered. Enabling registers it with the PhysicsWorld, and disabling or destroying
 * it takes it out. Setters store the value first and then notify the world, so changes made while
 * unregistered are kept. Forces go straight to the Bullet body and are dropped when there is no
 * dynamic one.
 */
#include "engine/physics/Rigidbody.h"

#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace sb {

using detail::GroupKind;
using detail::toBt;
using detail::toGlm;

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::m_mass).field("drag", &Rigidbody::m_drag);
    t.field("angularDrag", &Rigidbody::m_angularDrag).field("useGravity", &Rigidbody::m_useGravity);
    t.field("isKinematic", &Rigidbody::m_isKinematic).field("freezeRotation", &Rigidbody::m_freezeRotation);
}

Rigidbody::~Rigidbody() {
    if (m_physics) m_physics->removeBody(*this);
}

void Rigidbody::onEnable() {
    // The described fields point at m_mass directly, so a value set through them skips the assert
    // in setMass. The negated test also catches NaN.
    if (!(m_mass > 0)) {
        Log::warning("physics: Rigidbody on \"" + gameObject().path() + "\" has mass " + std::to_string(m_mass) +
                     "; using 1 (set a positive mass)");
        m_mass = 1;
    }
    if (PhysicsWorld* p = physicsOf(*this)) p->addBody(*this);
}

void Rigidbody::onDisable() {
    if (m_physics) m_physics->removeBody(*this);
}

void Rigidbody::setMass(float mass) {
    assert(mass > 0);
    m_mass = mass;
    if (m_physics) m_physics->bodyChanged(*this);
}

void Rigidbody::setUseGravity(bool use) {
    m_useGravity = use;
    if (m_physics) m_physics->bodyChanged(*this);
}

void Rigidbody::setIsKinematic(bool kinematic) {
    if (kinematic == m_isKinematic) return;
    m_isKinematic = kinematic;
    if (m_physics) m_physics->bodyChanged(*this);
}

void Rigidbody::setFreezeRotation(bool freeze) {
    m_freezeRotation = freeze;
    if (m_physics) m_physics->bodyChanged(*this);
}

glm::vec3 Rigidbody::velocity() const {
    // While a group exists the simulation owns the velocity, so the Bullet body is read and
    // m_velocity may be out of date.
    return m_group ? toGlm(m_group->body()->getLinearVelocity()) : m_velocity;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    m_velocity = v;
    if (m_group && m_group->kind == GroupKind::Dynamic) m_group->body()->setLinearVelocity(toBt(v));
}

glm::vec3 Rigidbody::angularVelocity() const {
    return m_group ? toGlm(m_group->body()->getAngularVelocity()) : m_angularVelocity;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    m_angularVelocity = w;
    if (m_group && m_group->kind == GroupKind::Dynamic) m_group->body()->setAngularVelocity(toBt(w));
}

glm::vec3 Rigidbody::position() const { return transform().position(); }

void Rigidbody::addForce(const glm::vec3& force, ForceMode mode) {
    if (!m_group || m_group->kind != GroupKind::Dynamic) return;  // kinematic bodies ignore forces
    btRigidBody* b = m_group->body();
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(toBt(force)); break;
        // Bullet divides a force by the mass, so multiplying first cancels it: acceleration 3 on
        // mass 4 applies force 12, which gives 3 again.
        case ForceMode::Acceleration: b->applyCentralForce(toBt(force * m_mass)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(toBt(force)); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + toBt(force)); break;
    }
}

void Rigidbody::addExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    const glm::vec3 centre = this->position();
    const float distance = glm::length(centre - position);
    if (radius > 0 && distance > radius) return;
    // With force 100, radius 10 and a body 4 away, falloff is 0.6 and the push is 60.
    const float falloff = radius > 0 ? 1 - distance / radius : 1;
    // Lowering the origin only tilts the push upwards; distance and falloff still use the real
    // position.
    glm::vec3 dir = centre - (position - glm::vec3(0, upwardsModifier, 0));
    const float len = glm::length(dir);
    // A body exactly at the lowered origin has no direction, so it is pushed straight up instead
    // of dividing by zero.
    dir = len > 1e-6f ? dir / len : glm::vec3(0, 1, 0);
    addForce(dir * (force * falloff), mode);
}

}  // namespace sb
