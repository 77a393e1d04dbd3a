/*
 * Takes a light's shining direction live from its object's transform.
 */
#include "engine/render/Light.h"

#include "engine/core/Transform.h"

namespace sb {

glm::vec3 Light::direction() const {
    return transform().forward();
}

}  // namespace sb
