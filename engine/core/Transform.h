#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy.
// Every GameObject owns exactly one Transform (gameObject.transform()); the parent
// object owns its children, in order.
//
// Conventions: x right, y up, z forward (the track runs along +z); angles in
// degrees; Euler angles apply z, then x, then y (rotation = Ry * Rx * Rz).
// World values are computed from the parent chain when asked for and cached: a
// change marks only the changed transform, and a cached descendant notices it by
// comparing the version of its parent's world values, so moving a root costs the
// same however large its subtree. Changes are also stamped (see "change tracking")
// so that readers such as physics visit only what moved since they last looked.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sb {

class GameObject;

enum class Space { Self, World };

glm::quat quatFromEuler(const glm::vec3& degrees);
glm::vec3 eulerFromQuat(const glm::quat& q);  // each angle in [0, 360)
// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return m_owner; }

    // --- local pose (relative to the parent) ---
    const glm::vec3& localPosition() const { return m_localPosition; }
    const glm::quat& localRotation() const { return m_localRotation; }
    const glm::vec3& localScale() const { return m_localScale; }
    glm::vec3 localEulerAngles() const { return eulerFromQuat(m_localRotation); }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    void setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }
    void setLocalPose(const glm::vec3& p, const glm::quat& q);

    // --- world pose ---
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    glm::vec3 lossyScale() const;  // world scale ignoring shear
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    void setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 inverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }

    void translate(const glm::vec3& delta, Space relativeTo = Space::Self);
    void rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
    void lookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = {0, 1, 0});

    // --- hierarchy ---
    Transform* parent() const { return m_parent; }
    Transform* root();
    size_t childCount() const;
    Transform* child(size_t index) const;
    // Child by relative path ("Panel/Button"); nullptr when absent.
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& ancestor) const;  // true for itself too
    size_t siblingIndex() const;
    void setSiblingIndex(size_t index);
    // Moves this object under `parent` (nullptr: to the scene root). With
    // worldPositionStays the world pose is kept, otherwise the local pose.
    void setParent(Transform* parent, bool worldPositionStays = true);

    // Whether this transform or one of its ancestors changed (pose or parent) since the
    // last setHasChanged(false); true until then. setHasChanged(true) raises it again.
    bool hasChanged() const;
    void setHasChanged(bool changed);

    // --- change tracking, for engine readers (physics, culling) ---
    // Every change takes the next stamp of one counter that only grows; a reader keeps
    // changeStampNow() from when it last looked and compares. Each change stamps the
    // transform itself and the descendant stamp of every ancestor, nothing else.
    static uint64_t changeStampNow();
    uint64_t poseChangeStamp() const { return m_poseStamp; }      // own local position, rotation or scale
    uint64_t parentChangeStamp() const { return m_parentStamp; }  // moved under another parent
    uint64_t descendantChangeStamp() const { return m_belowStamp; }  // either of those strictly below
    // Whether the world pose may differ from what it was at `stamp`: a change of this
    // transform or of an ancestor (pose or parent) since.
    bool worldPoseChangedSince(uint64_t stamp) const;

private:
    friend class GameObject;
    friend class World;
    void markDirty();          // own local pose changed: stamps, and the cached world values go stale
    void refreshWorld() const;  // brings the cached world values (and the ancestors') up to date
    void noteParentChange();   // before and after the parent changes (stamps both ancestor chains)
    void stampAncestors(uint64_t stamp);

    GameObject& m_owner;
    Transform* m_parent = nullptr;  // mirrors the owner's parent object
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1, 0, 0, 0};
    glm::vec3 m_localScale{1.0f};
    // Cached world values, valid while the local pose is unchanged (!m_localDirty) and
    // the parent's world version is still m_parentVersionSeen. Versions come from one
    // counter, so a new parent never matches by accident.
    mutable glm::mat4 m_world{1.0f};
    mutable glm::quat m_worldRotation{1, 0, 0, 0};
    mutable glm::vec3 m_worldScale{1.0f};
    mutable uint64_t m_worldVersion = 0;
    mutable uint64_t m_parentVersionSeen = 0;
    mutable bool m_localDirty = true;
    uint64_t m_changeSeen = UINT64_MAX;  // stamp of setHasChanged(false); MAX: not since (changed)
    uint64_t m_poseStamp = 0;
    uint64_t m_parentStamp = 0;
    uint64_t m_belowStamp = 0;
};

}  // namespace sb
