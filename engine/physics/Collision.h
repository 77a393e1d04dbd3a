#pragma once
// Plain values handed to physics callbacks and returned by queries. They point at
// colliders and objects that are live when the value is made; keep a Ref<> to hold
// on to one past the callback or the frame.

#include <glm/glm.hpp>
#include <vector>

namespace sb {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    glm::vec3 point{0.0f};   // world position on the other collider's surface
    glm::vec3 normal{0.0f};  // unit, pointing from the other collider towards this one
    float separation = 0;    // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What onCollisionEnter/Exit receive: everything is about the OTHER object.
// Exit carries no contact points.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // its object
    Rigidbody* rigidbody = nullptr;    // its body, nullptr for static colliders
    std::vector<ContactPoint> contacts;
    glm::vec3 relativeVelocity{0.0f};  // other body's velocity minus this body's

    Transform& transform() const;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // attached body, nullptr for static colliders
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};          // surface normal at the hit, unit
    float distance = 0;              // from the ray's origin

    GameObject& gameObject() const;
    Transform& transform() const;
};

}  // namespace sb
