#pragma once
// The physics world's records of colliders and bodies, on Bullet types. Included by
// engine/physics sources only (the game never sees Bullet).
//
// A Group is what moves as one: a Rigidbody, a CharacterController, or the root
// object of colliders without either (static). It has up to two Bullet objects
// ("parts"): the solid compound and the trigger compound (no contact response).
// Each collider is one child shape of one part; the child shape's user pointer is
// its ColliderEntry, so contacts and query hits map back to the collider.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace sb {
class CharacterController;
class Collider;
class Component;
class GameObject;
class PhysicsWorld;
class Rigidbody;
class Transform;
}  // namespace sb

namespace sb::detail {

struct Group;
struct Part;

struct ColliderEntry {
    Collider* collider = nullptr;
    PhysicsWorld* world = nullptr;
    uint64_t id = 0;           // registration order: fixes event and query result order
    size_t slot = 0;           // place in the world's entry list
    Group* group = nullptr;    // nullptr while waiting to be placed
    Part* part = nullptr;
    int childIndex = -1;       // place in the part's compound
    std::unique_ptr<btCollisionShape> shape;
    std::vector<const Transform*> chain;  // the collider's object up to the group's key object
    glm::vec3 relPos{0.0f};               // pose relative to the key object's rigid frame
    glm::quat relRot{1, 0, 0, 0};
    glm::vec3 relScale{1.0f};             // world scale of the collider's object
    int layer = 0;
    bool trigger = false;
    float friction = 0.5f;
    float bounciness = 0;
    bool shapeDirty = true;  // size, centre or material changed
};

struct Part {
    Group* group = nullptr;
    bool trigger = false;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for a body's solid part
    btCompoundShape compound{true, 0};
    std::vector<ColliderEntry*> children;  // in the compound's child order
    bool inWorld = false;
    bool membershipChanged = false;  // children added or removed, or a layer changed
    bool aabbDirty = false;
    int filterGroup = 0;
    int filterMask = 0;

    // The collider of a contact or hit on child `index` of the compound (-1: unknown,
    // only a part with one child can tell). The child shape's user pointer says it.
    ColliderEntry* entryAt(int index) const {
        if (index >= 0 && index < compound.getNumChildShapes())
            return static_cast<ColliderEntry*>(compound.getChildShape(index)->getUserPointer());
        return children.size() == 1 ? children[0] : nullptr;
    }
};

enum class GroupKind { Static, Dynamic, Kinematic };

struct Group {
    GroupKind kind = GroupKind::Static;
    GameObject* key = nullptr;              // the object whose pose the group follows
    Component* owner = nullptr;             // the Rigidbody or CharacterController, nullptr if static
    Rigidbody* rb = nullptr;
    CharacterController* cc = nullptr;
    Part solid, trigger;
    btEmptyShape empty;                     // shape of a body with no solid collider
    glm::vec3 pos{0.0f};                    // key pose last exchanged with the simulation
    glm::quat rot{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    bool poseKnown = false;
    uint64_t syncStamp = 0;                 // Transform::changeStampNow() when last carried in
    glm::vec3 velocityBeforeStep{0.0f};     // for the relative velocity of new contacts

    btRigidBody* body() const { return static_cast<btRigidBody*>(solid.object.get()); }
    bool isBody() const { return kind != GroupKind::Static; }
};

inline btVector3 toBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

}  // namespace sb::detail
