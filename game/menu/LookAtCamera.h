#pragma once
// Turns a card's model in the scan view to face the viewer: while the scanner has
// this card selected, `forLookTarget` turns about the vertical axis towards the main
// camera (only its local turn about y is kept, so the model stays upright on the
// card). On each card model's root; the scan scene's builder adds it and sets
// selectedMarker to read the scanner's selection (the model root it has selected).

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "game/data/GameEnums.h"

namespace game {

class LookAtCamera : public sb::Component {
    SB_COMPONENT(LookAtCamera)
public:
    static void describe(sb::TypeBuilder<LookAtCamera>& t) {
        t.field("typeCard", &LookAtCamera::typeCard)
            .field("id", &LookAtCamera::id)
            .field("forLookTarget", &LookAtCamera::forLookTarget);
    }

    CardType typeCard = CardType::Karakter;
    std::int32_t id = 0;
    sb::Ref<sb::GameObject> forLookTarget;  // the part that turns
    // The scanner's selected model root (empty: none), e.g.
    //     look->selectedMarker = [s = sb::Ref(scanner)] { return s ? s->selectedMarker.get() : nullptr; };
    std::function<const sb::GameObject*()> selectedMarker;
    sb::Ref<sb::Camera> cam;  // the main camera, found at wake-up

    void awake() override;
    void update() override;
};

}  // namespace game
