#pragma once
// A capsule moved by explicit steps (move), not by forces: it sweeps along the
// motion, stops at what it meets and slides along it. Other bodies see it as a
// kinematic collider and it enters triggers. Upright (axis y) only.

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace sb {

enum CollisionFlags : uint32_t { CollisionNone = 0, CollisionSides = 1, CollisionAbove = 2, CollisionBelow = 4 };

class CharacterController final : public Collider {
    SB_COMPONENT(CharacterController)
public:
    static void describe(TypeBuilder<CharacterController>& t);

    float radius() const { return m_radius; }
    void setRadius(float r);
    float height() const { return m_height; }  // total, end caps included
    void setHeight(float h);
    // Gap kept between the capsule and what it touches.
    float skinWidth() const { return m_skinWidth; }
    void setSkinWidth(float w) { m_skinWidth = w; }

    // Moves by `motion` (world units), sliding along surfaces; returns which sides
    // were touched (CollisionFlags bits). Other colliders of the same body and
    // triggers are passed through.
    uint32_t move(const glm::vec3& motion);
    bool isGrounded() const { return m_grounded; }
    uint32_t collisionFlags() const { return m_flags; }
    glm::vec3 velocity() const { return m_velocity; }  // of the last move, per second of game time

    Shape shape() const override;
    void onEnable() override;
    void onDisable() override;
    ~CharacterController() override;

private:
    friend class PhysicsWorld;
    float m_radius = 0.5f;
    float m_height = 2.0f;
    float m_skinWidth = 0.02f;
    bool m_grounded = false;
    uint32_t m_flags = CollisionNone;
    glm::vec3 m_velocity{0.0f};
    PhysicsWorld* m_bodyWorld = nullptr;  // where it is registered as a body
};

}  // namespace sb
