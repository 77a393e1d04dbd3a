#pragma once
// An axis-aligned box (centre and half-extents), the form mesh, renderer and
// collider bounds take. A plain value shared by render and physics (hence core);
// world bounds are recomputed on request.

#include <glm/glm.hpp>

namespace sb {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size on each axis, never negative

    static Bounds fromMinMax(const glm::vec3& min, const glm::vec3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }

    // Grows the box to hold `p` / `other`.
    void encapsulate(const glm::vec3& p);
    void encapsulate(const Bounds& other);
    bool contains(const glm::vec3& p) const;
    bool intersects(const Bounds& other) const;

    // The smallest axis-aligned box holding this box after `m` (rotation, scale,
    // translation): exact for the eight corners, not a loose sphere.
    Bounds transformed(const glm::mat4& m) const;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace sb
