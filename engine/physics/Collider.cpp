/*
 * Registers colliders with the physics world while they are enabled, reports edits to it, and
 * works out world-space bounds. The setters store their value and go through shapeChanged(), which
 * does nothing while the collider is unregistered. Each concrete collider gives its unscaled size
 * through shape(), and bounds() applies the object's transform to that.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace sb {

// Covers a collider destroyed while still registered. The derived part is already gone here, so
// removeCollider() must not call shape().
Collider::~Collider() {
    if (m_physics) m_physics->removeCollider(*this);
}

void Collider::onEnable() {
    if (PhysicsWorld* p = physicsOf(*this)) p->addCollider(*this);
}

void Collider::onDisable() {
    if (m_physics) m_physics->removeCollider(*this);
}

void Collider::shapeChanged() {
    if (m_physics) m_physics->colliderChanged(*this);
}

void Collider::setIsTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    shapeChanged();
}

void Collider::setCenter(const glm::vec3& c) {
    m_center = c;
    shapeChanged();
}

void Collider::setFriction(float f) {
    m_friction = f;
    shapeChanged();
}

void Collider::setBounciness(float b) {
    m_bounciness = b;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    // While registered, the group the physics world assigned decides, even when its body is null.
    if (m_entry && m_entry->group) return m_entry->group->rb;
    // Otherwise the nearest active, enabled body wins, starting at this object and climbing
    // through its parents; a disabled one is skipped.
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Rigidbody* rb = o->getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const glm::mat4& m = t.localToWorldMatrix();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    const Shape s = shape();
    const glm::vec3 c = glm::vec3(m * glm::vec4(m_center, 1));
    switch (s.kind) {
        case Shape::Box:
            // The matrix already carries position, rotation and scale, so the box goes in with its
            // local centre, not with c.
            return Bounds{m_center, s.halfExtents}.transformed(m);
        case Shape::Sphere:
            // The largest axis scale counts: radius 0.5 under scale (1, 2, 3) gives 1.5.
            return Bounds{c, glm::vec3(s.radius * std::max({scale.x, scale.y, scale.z}))};
        case Shape::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            const float across = axis == 0 ? std::max(scale.y, scale.z)
                                 : axis == 1 ? std::max(scale.x, scale.z)
                                             : std::max(scale.x, scale.y);
            const float r = s.radius * across;
            // Distance from the centre to each end cap's centre: height 2 and radius 0.5 at scale
            // 1 give 0.5. Under scale (3, 1, 1) an upright capsule has r = 1.5, and 1 - 1.5 is
            // clamped to 0, leaving a sphere.
            const float half = std::max(s.height * scale[axis] * 0.5f - r, 0.0f);
            glm::vec3 local(0.0f);
            local[axis] = 1;
            // Only the rotation is applied to the axis, because half is already scaled.
            const glm::vec3 a = c + t.rotation() * local * half, b = c - t.rotation() * local * half;
            return Bounds::fromMinMax(glm::min(a, b) - glm::vec3(r), glm::max(a, b) + glm::vec3(r));
        }
    }
    return Bounds{c, glm::vec3(0.0f)};
}

// --- shapes ---

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("isTrigger", &BoxCollider::m_isTrigger).field("center", &BoxCollider::m_center);
    t.field("size", &BoxCollider::m_size).field("friction", &BoxCollider::m_friction);
    t.field("bounciness", &BoxCollider::m_bounciness);
}

void BoxCollider::setSize(const glm::vec3& s) {
    m_size = s;
    shapeChanged();
}

Collider::Shape BoxCollider::shape() const {
    Shape s;
    s.kind = Shape::Box;
    // A negative size counts as its magnitude: -2 gives a half extent of 1.
    s.halfExtents = glm::abs(m_size) * 0.5f;
    return s;
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.field("isTrigger", &SphereCollider::m_isTrigger).field("center", &SphereCollider::m_center);
    t.field("radius", &SphereCollider::m_radius).field("friction", &SphereCollider::m_friction);
    t.field("bounciness", &SphereCollider::m_bounciness);
}

void SphereCollider::setRadius(float r) {
    m_radius = r;
    shapeChanged();
}

Collider::Shape SphereCollider::shape() const {
    Shape s;
    s.kind = Shape::Sphere;
    s.radius = std::abs(m_radius);
    return s;
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("isTrigger", &CapsuleCollider::m_isTrigger).field("center", &CapsuleCollider::m_center);
    t.field("radius", &CapsuleCollider::m_radius).field("height", &CapsuleCollider::m_height);
    t.field("direction", &CapsuleCollider::m_direction).field("friction", &CapsuleCollider::m_friction);
    t.field("bounciness", &CapsuleCollider::m_bounciness);
}

void CapsuleCollider::setRadius(float r) {
    m_radius = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    m_height = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    m_direction = std::clamp(axis, 0, 2);
    shapeChanged();
}

Collider::Shape CapsuleCollider::shape() const {
    Shape s;
    s.kind = Shape::Capsule;
    s.radius = std::abs(m_radius);
    s.height = std::max(std::abs(m_height), 2 * s.radius);
    // Clamped again because describe() exposes the field itself, so a value can arrive without
    // passing through setDirection().
    s.direction = std::clamp(m_direction, 0, 2);
    return s;
}

}  // namespace sb
