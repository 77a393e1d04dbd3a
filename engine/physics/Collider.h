#pragma once
// Collision shapes attached to scene objects: box, sphere and capsule, solid or
// trigger. A collider takes part in the simulation while it is enabled and its
// object is active; it belongs to the nearest Rigidbody (or CharacterController)
// on its object or an ancestor, else to its root object, and moves with it.
// Shapes follow the object's world scale (boxes per axis; spheres and capsules by
// the largest relevant axis). Needs a PhysicsWorld subsystem in the World, added
// before colliders are enabled (they register when enabled).

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Bounds.h"

namespace sb {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderEntry;
}

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return m_isTrigger; }
    void setIsTrigger(bool trigger);
    // Centre of the shape in the object's local space.
    const glm::vec3& center() const { return m_center; }
    void setCenter(const glm::vec3& c);
    // Surface friction and bounce; a contact uses the product of both colliders' values.
    float friction() const { return m_friction; }
    void setFriction(float f);
    float bounciness() const { return m_bounciness; }
    void setBounciness(float b);

    // World-space axis-aligned box around the shape, from the current transform.
    Bounds bounds() const;
    // The body this collider moves with, nullptr when it is static.
    Rigidbody* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;

    // The shape in the object's local space, before scale (for the physics world).
    struct Shape {
        enum Kind { Box, Sphere, Capsule } kind = Box;
        glm::vec3 halfExtents{0.5f};  // Box
        float radius = 0.5f;          // Sphere, Capsule
        float height = 2.0f;          // Capsule: total, end caps included
        int direction = 1;            // Capsule axis: 0 x, 1 y, 2 z
    };
    virtual Shape shape() const = 0;

protected:
    // Derived types call this after changing their size.
    void shapeChanged();

    bool m_isTrigger = false;
    glm::vec3 m_center{0.0f};
    float m_friction = 0.5f;
    float m_bounciness = 0.0f;

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_physics = nullptr;            // set while registered
    detail::ColliderEntry* m_entry = nullptr;     // the physics world's record of it
};

class BoxCollider : public Collider {
    SB_COMPONENT(BoxCollider)
public:
    static void describe(TypeBuilder<BoxCollider>& t);
    const glm::vec3& size() const { return m_size; }
    void setSize(const glm::vec3& s);
    Shape shape() const override;

private:
    glm::vec3 m_size{1.0f};  // full size per local axis
};

class SphereCollider : public Collider {
    SB_COMPONENT(SphereCollider)
public:
    static void describe(TypeBuilder<SphereCollider>& t);
    float radius() const { return m_radius; }
    void setRadius(float r);
    Shape shape() const override;

private:
    float m_radius = 0.5f;
};

class CapsuleCollider : public Collider {
    SB_COMPONENT(CapsuleCollider)
public:
    static void describe(TypeBuilder<CapsuleCollider>& t);
    float radius() const { return m_radius; }
    void setRadius(float r);
    float height() const { return m_height; }  // total, end caps included
    void setHeight(float h);
    int direction() const { return m_direction; }  // 0 x, 1 y, 2 z
    void setDirection(int axis);
    Shape shape() const override;

protected:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

}  // namespace sb
