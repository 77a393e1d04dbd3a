#pragma once
// The character's magnet: a trigger sphere on the third child of the character's
// model, shown only while the HeliCap gadget acts. Every snack ("Sunbun" or "Coin")
// entering it is told to fly to the model. One per magnet object, owned by it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class MagnetDetector : public sb::Component {
    SB_COMPONENT(MagnetDetector)
public:
    static void describe(sb::TypeBuilder<MagnetDetector>&) {}

    sb::Ref<sb::GameObject> parentTransform;  // the parent of the magnet (the character's model), taken at wake-up

    void awake() override;
    void onTriggerEnter(sb::Collider& other) override;
};

}  // namespace game
