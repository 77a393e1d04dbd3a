#pragma once
// On one-shot effect content ("e_GetHit", "e_Sunbun"): the effect removes itself
// timeDelay seconds (game time) after it starts, once its particles are done.

#include "engine/core/Component.h"

namespace game {

class AutoDestroyParticle : public sb::Component {
    SB_COMPONENT(AutoDestroyParticle)
public:
    static constexpr float kDefaultDelay = 5;

    static void describe(sb::TypeBuilder<AutoDestroyParticle>& t) {
        t.field("timeDelay", &AutoDestroyParticle::timeDelay);
        t.operation("StartDestroy", &AutoDestroyParticle::StartDestroy);
    }
    float timeDelay = 0;  // seconds; 0 means kDefaultDelay

    void StartDestroy();
    void awake() override;
    void start() override;
};

}  // namespace game
