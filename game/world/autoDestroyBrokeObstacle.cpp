/*
 * Schedules a removal by operation name on each enable, falling back to this object's parent when
 * no target is set.
 */
#include "game/world/autoDestroyBrokeObstacle.h"

#include "game/app/_Assetbundle.h"

namespace game {

void autoDestroyBrokeObstacle::onEnable() {
    if (!parent) parent = gameObject().parent();
    invoke("destroyBrokenObstacle", destroyDuration);
}

void autoDestroyBrokeObstacle::destroyBrokenObstacle() {
    if (parent) _Assetbundle::RemoveObject(parent.get());
}

}  // namespace game
