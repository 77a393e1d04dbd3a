#pragma once
// On the broken version of an obstacle: each time the broken version is shown, the
// object at `parent` is handed back to the hub destroyDuration seconds later.
// RemoveObject removes only what the content system created, so content points
// `parent` at such an object (or leaves it to the piece's own removal).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class autoDestroyBrokeObstacle : public sb::Component {
    SB_COMPONENT(autoDestroyBrokeObstacle)
public:
    static void describe(sb::TypeBuilder<autoDestroyBrokeObstacle>& t) {
        t.field("destroyDuration", &autoDestroyBrokeObstacle::destroyDuration)
            .field("parent", &autoDestroyBrokeObstacle::parent);
        t.operation("destroyBrokenObstacle", &autoDestroyBrokeObstacle::destroyBrokenObstacle);
    }

    float destroyDuration = 3;       // seconds (game time) from being shown to removal
    sb::Ref<sb::GameObject> parent;  // what is removed; when not set, this object's parent

    // Hands `parent` to the hub's RemoveObject.
    void destroyBrokenObstacle();

    void onEnable() override;
};

}  // namespace game
