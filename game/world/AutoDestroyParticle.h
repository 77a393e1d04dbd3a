#pragma once
// On one-shot effect content ("e_GetHit", "e_Sunbun"): the effect removes itself
// timeDelay seconds (game time) after it starts; the content gives it a delay that
// outlasts its particles (5 s when left at 0).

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
