/*
 * Registers an upright capsule with the physics world both as a body and as a collider, and moves
 * it in explicit steps. m_bodyWorld holds the body registration from enable to disable, and move()
 * hands the sweep to that world. Each move refreshes the flags, grounded state and velocity, which
 * then stand until the next one.
 */
#include "engine/physics/CharacterController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace sb {

void CharacterController::describe(TypeBuilder<CharacterController>& t) {
    t.field("isTrigger", &CharacterController::m_isTrigger).field("center", &CharacterController::m_center);
    t.field("radius", &CharacterController::m_radius).field("height", &CharacterController::m_height);
    t.field("skinWidth", &CharacterController::m_skinWidth);
}

CharacterController::~CharacterController() {
    if (m_bodyWorld) m_bodyWorld->removeBody(*this);
}

void CharacterController::onEnable() {
    if (PhysicsWorld* p = physicsOf(*this)) {
        p->addBody(*this);
        m_bodyWorld = p;
    }
    Collider::onEnable();
}

void CharacterController::onDisable() {
    Collider::onDisable();
    // Undoes onEnable() in reverse: the collider leaves first, then the body.
    if (m_bodyWorld) m_bodyWorld->removeBody(*this);
    m_bodyWorld = nullptr;
}

void CharacterController::setRadius(float r) {
    m_radius = r;
    shapeChanged();
}

void CharacterController::setHeight(float h) {
    m_height = h;
    shapeChanged();
}

Collider::Shape CharacterController::shape() const {
    Shape s;
    s.kind = Shape::Capsule;
    s.radius = std::abs(m_radius);
    // The height never drops below the two end caps: radius 0.5 with height 0.6 gives 1.0, a
    // sphere.
    s.height = std::max(std::abs(m_height), 2 * s.radius);
    s.direction = 1;
    return s;
}

uint32_t CharacterController::move(const glm::vec3& motion) {
    const glm::vec3 before = transform().position();
    if (m_bodyWorld) {
        m_flags = m_bodyWorld->moveCharacter(*this, motion);
    } else {
        transform().setPosition(before + motion);
        m_flags = CollisionNone;
    }
    m_grounded = (m_flags & CollisionBelow) != 0;
    const double dt = world().time().deltaTime;
    // Taken from the change in position, so a blocked step reads slower than asked; a zero delta
    // time gives zero velocity, not a division by zero.
    m_velocity = dt > 0 ? (transform().position() - before) / static_cast<float>(dt) : glm::vec3(0.0f);
    return m_flags;
}

}  // namespace sb
