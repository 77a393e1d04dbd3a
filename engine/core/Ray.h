#pragma once
// A half-line in world space: cameras make them from screen points, physics ray
// casts take them. A plain value, shared by render and physics (hence core).

#include <glm/glm.hpp>

namespace sb {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace sb
