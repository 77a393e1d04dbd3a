/*
 * Turns local poses into world poses on demand and records what moved. Pose setters end in
 * markDirty, which takes a new change stamp, passes it up the ancestor chain and leaves the cached
 * matrix stale; refreshWorld rebuilds what is stale from the root down when a world value is next
 * needed. World setters convert into the parent's space and then use the local setters. Child
 * lookup and reparenting go through the owning GameObject.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace sb {

glm::quat quatFromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
    // Inverse of R = Ry * Rx * Rz.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; R[1][2] (row 1, col 2) = -sin(x)
    float sx = -m[2][1];
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Beyond about 89.7 degrees of x, cos(x) is so small that both atan2 calls would work on
    // rounding noise.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: put everything in y
        // At x = 90 only y - z can be recovered: y = 50, z = 20 comes back as y = 30, z = 0, which
        // is the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        deg[i] = std::fmod(deg[i], 360.0f);
        if (deg[i] < 0) deg[i] += 360.0f;
        // A tiny negative angle plus 360 can round to exactly 360, outside the promised range, so
        // the top end snaps to 0. An ordinary -30 becomes 330.
        if (deg[i] >= 359.9999f) deg[i] = 0;
    }
    return deg;
}

glm::quat lookRotation(const glm::vec3& forwardIn, const glm::vec3& upIn) {
    if (glm::length(forwardIn) < 1e-6f) return glm::quat(1, 0, 0, 0);
    glm::vec3 f = glm::normalize(forwardIn);
    glm::vec3 r = glm::cross(upIn, f);
    // With up parallel to forward the cross product vanishes, so another axis stands in: y, or x
    // when forward itself is nearly vertical.
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

namespace {
uint64_t g_changeStamp = 0;   // main thread only, like every transform
// Kept apart from g_changeStamp because this one advances when a read recomputes a cache, and a
// read must not look like a change.
uint64_t g_worldVersion = 0;  // versions of cached world values, likewise
}  // namespace

uint64_t Transform::changeStampNow() { return g_changeStamp; }

bool Transform::worldPoseChangedSince(uint64_t stamp) const {
    // Costs one step per ancestor. The comparison is strict, so a change that took exactly `stamp`
    // counts as already seen.
    for (const Transform* t = this; t; t = t->m_parent)
        if (t->m_poseStamp > stamp || t->m_parentStamp > stamp) return true;
    return false;
}

bool Transform::hasChanged() const { return m_changeSeen == UINT64_MAX || worldPoseChangedSince(m_changeSeen); }

void Transform::setHasChanged(bool changed) { m_changeSeen = changed ? UINT64_MAX : g_changeStamp; }

void Transform::stampAncestors(uint64_t stamp) {
    // Plain assignment is enough: stamps only grow, so the newest is also the largest.
    for (Transform* a = m_parent; a; a = a->m_parent) a->m_belowStamp = stamp;
}

// Follows m_parent as it stands at the call, so a single call reaches only the old or only the new
// chain.
void Transform::noteParentChange() {
    m_parentStamp = ++g_changeStamp;
    stampAncestors(m_parentStamp);
}

// Descendants are not visited: they see the new version of this one when asked.
void Transform::markDirty() {
    m_poseStamp = ++g_changeStamp;
    stampAncestors(m_poseStamp);
    m_localDirty = true;
}

// Like the other setters, it does not compare with the old value: writing the same position again
// still counts as a change.
void Transform::setLocalPosition(const glm::vec3& p) {
    m_localPosition = p;
    markDirty();
}
void Transform::setLocalRotation(const glm::quat& q) {
    m_localRotation = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(const glm::vec3& s) {
    m_localScale = s;
    markDirty();
}
void Transform::setLocalPose(const glm::vec3& p, const glm::quat& q) {
    m_localPosition = p;
    m_localRotation = glm::normalize(q);
    markDirty();
}

void Transform::refreshWorld() const {
    const Transform* p = m_parent;
    // Ancestors come first, since the version test below means nothing until the parent's own
    // version is current.
    if (p) p->refreshWorld();
    if (!m_localDirty && (!p || m_parentVersionSeen == p->m_worldVersion)) return;
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                            glm::scale(glm::mat4(1.0f), m_localScale);
    if (p) {
        m_world = p->m_world * local;
        m_worldRotation = glm::normalize(p->m_worldRotation * m_localRotation);
        // Multiplied per axis, ignoring rotation: a parent scaled (2, 1, 1) gives an unscaled
        // child (2, 1, 1) even if the child is turned 90 degrees about z.
        m_worldScale = p->m_worldScale * m_localScale;
        m_parentVersionSeen = p->m_worldVersion;
    } else {
        m_world = local;
        m_worldRotation = m_localRotation;
        m_worldScale = m_localScale;
    }
    // The new version makes each cached child recompute at its next read.
    m_worldVersion = ++g_worldVersion;
    m_localDirty = false;
}

const glm::mat4& Transform::localToWorldMatrix() const {
    refreshWorld();
    return m_world;
}

glm::vec3 Transform::position() const {
    if (!m_parent) return m_localPosition;
    refreshWorld();
    return glm::vec3(m_world[3]);
}

glm::quat Transform::rotation() const {
    if (!m_parent) return m_localRotation;
    refreshWorld();
    return m_worldRotation;
}

glm::vec3 Transform::lossyScale() const {
    if (!m_parent) return m_localScale;
    refreshWorld();
    return m_worldScale;
}

void Transform::setPosition(const glm::vec3& p) {
    // Inverts the parent's full matrix, so no scale along the parent chain may be zero.
    setLocalPosition(m_parent ? m_parent->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const glm::quat& q) {
    setLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * q : q);
}

void Transform::setPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    // Both parts are converted before one setLocalPose, so the move takes a single stamp.
    if (m_parent) setLocalPose(m_parent->inverseTransformPoint(p), glm::inverse(m_parent->rotation()) * q);
    else setLocalPose(p, q);
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1)); }

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1));
}

void Transform::translate(const glm::vec3& delta, Space relativeTo) {
    if (relativeTo == Space::World) setPosition(position() + delta);
    else setPosition(position() + transformDirection(delta));
}

void Transform::rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
    const glm::quat q = quatFromEuler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self) setLocalRotation(m_localRotation * q);
    else setRotation(q * rotation());
}

void Transform::lookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
    setRotation(lookRotation(worldTarget - position(), worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

size_t Transform::childCount() const { return m_owner.childCount(); }
Transform* Transform::child(size_t index) const { return &m_owner.child(index)->transform(); }

Transform* Transform::find(std::string_view path) const {
    GameObject* o = m_owner.find(path);
    return o ? &o->transform() : nullptr;
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

size_t Transform::siblingIndex() const {
    const GameObject* p = m_owner.parent();
    if (p) {
        for (size_t i = 0; i < p->childCount(); ++i)
            if (p->child(i) == &m_owner) return i;
    } else if (Scene* s = m_owner.scene()) {
        for (size_t i = 0; i < s->rootCount(); ++i)
            if (s->root(i) == &m_owner) return i;
    }
    // Also the answer for an object with neither parent nor scene, so 0 alone does not prove it is
    // first.
    return 0;
}

void Transform::setSiblingIndex(size_t index) {
    auto& list = m_owner.parent() ? m_owner.parent()->m_children : m_owner.scene()->m_roots;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &m_owner; });
    if (it == list.end()) return;
    auto owned = std::move(*it);
    list.erase(it);
    // The index counts positions after removal: in A B C D, moving A to 2 gives B C A D. Larger
    // values mean last.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<long>(index), std::move(owned));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    m_owner.reparent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
}

}  // namespace sb
