#pragma once
// The intro's end: 6.5 s of scaled game time after the intro timeline starts, the
// intro camera is switched off and the run begins (GameStart on the bus). The intro
// starts at wake-up for a returning player, or when the first tutorial is closed
// ("TUTORIAL_OPEN", observed while enabled). One per run scene.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class TimelinerController : public sb::Component {
    SB_COMPONENT(TimelinerController)
public:
    static void describe(sb::TypeBuilder<TimelinerController>& t) {
        t.field("cameraIntro", &TimelinerController::cameraIntro);
        t.operation("StopIntro", &TimelinerController::StopIntro);
    }

    static constexpr double kIntroSeconds = 6.5;

    sb::Ref<sb::GameObject> cameraIntro;  // the intro camera's object (set in the scene)

    // "TUTORIAL_OPEN": StopIntro 6.5 s from now.
    void TriggerStopIntro(const void* sender);
    // Hides the intro camera, then posts GameStart.
    void StopIntro();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace game
