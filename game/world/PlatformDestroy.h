#pragma once
// The end trigger of an area piece (a child of the piece's root with a trigger
// volume): when the character enters it, it asks for the next piece
// ("MG_DESTROYANDSPAWN") and hands its piece to the hub for removal 2 s later.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class PlatformDestroy : public sb::Component {
    SB_COMPONENT(PlatformDestroy)
public:
    static constexpr double kRemoveDelay = 2.0;  // seconds of game time

    static void describe(sb::TypeBuilder<PlatformDestroy>& t) {
        t.field("parentTarget", &PlatformDestroy::parentTarget);
        t.operation("DelayDestroy", &PlatformDestroy::DelayDestroy);
    }
    sb::Ref<sb::GameObject> parentTarget;  // the piece root (the trigger's parent)

    // Hands the piece root to the hub's RemoveObject.
    void DelayDestroy();

    void awake() override;
    void onTriggerEnter(sb::Collider& other) override;
};

}  // namespace game
