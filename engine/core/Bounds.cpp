/*
 * Grows, tests and transforms axis-aligned boxes kept as centre and half-extents.
 */
#include "engine/core/Bounds.h"

#include <cmath>

namespace sb {

void Bounds::encapsulate(const glm::vec3& p) {
    *this = fromMinMax(glm::min(min(), p), glm::max(max(), p));
}

void Bounds::encapsulate(const Bounds& other) {
    *this = fromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

bool Bounds::contains(const glm::vec3& p) const {
    const glm::vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// Boxes overlap when their centres are no further apart on each axis than the summed half-extents.
// Touching counts: distance 2 with half-extents 1 and 1 passes.
bool Bounds::intersects(const Bounds& other) const {
    const glm::vec3 d = glm::abs(center - other.center);
    const glm::vec3 e = extents + other.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

Bounds Bounds::transformed(const glm::mat4& m) const {
    // Each world axis extent is the sum of the absolute projections of the local
    // half-extents (glm is column-major: m[col][row]).
    Bounds out;
    out.center = glm::vec3(m * glm::vec4(center, 1.0f));
    for (int row = 0; row < 3; ++row) {
        float e = 0;
        // Without fabs, negative entries would shrink the box. A quarter turn about z takes
        // extents (1, 2, 3) to (2, 1, 3).
        for (int col = 0; col < 3; ++col) e += std::fabs(m[col][row]) * extents[col];
        out.extents[row] = e;
    }
    return out;
}

}  // namespace sb
