/*
 * Reaches the scene object or transform behind a contact or ray hit; the stored pointer must not
 * be null.
 */
#include "engine/physics/Collision.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace sb {

Transform& Collision::transform() const { return gameObject->transform(); }
GameObject& RaycastHit::gameObject() const { return collider->gameObject(); }
Transform& RaycastHit::transform() const { return collider->transform(); }

}  // namespace sb
