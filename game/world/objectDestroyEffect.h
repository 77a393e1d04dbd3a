#pragma once
// A break-apart effect for content (an animation event calls obstacleDestroyed):
// a copy of destroyVersion takes this object's place, its rigid bodies pushed
// outwards from this object's position, and this object is hidden. Nothing in the
// game's own logic calls it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class objectDestroyEffect : public sb::Component {
    SB_COMPONENT(objectDestroyEffect)
public:
    static void describe(sb::TypeBuilder<objectDestroyEffect>& t) {
        t.field("destroyVersion", &objectDestroyEffect::destroyVersion).field("breakForce", &objectDestroyEffect::breakForce);
        t.operation("obstacleDestroyed", &objectDestroyEffect::obstacleDestroyed);
    }

    sb::Ref<sb::GameObject> destroyVersion;  // the pieces to copy (an engine copy, not through the hub)
    float breakForce = 1;                    // size of the outward push on each rigid body

    // Copies destroyVersion at this object's world pose, pushes each of the copy's
    // rigid bodies away from here by breakForce (logging "lala" for each) and hides
    // this object. Without destroyVersion it warns and changes nothing.
    void obstacleDestroyed();
};

}  // namespace game
