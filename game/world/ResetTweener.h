#pragma once
// A UI helper: every time its object is shown, the UI tweeners on it play again from
// their beginning (a notice that pops in each time); TurnOffTweener, bound to a UI
// event, hides the object 2 s later. One per UI object, owned by it.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiTweener.h"

namespace game {

class ResetTweener : public sb::Component {
    SB_COMPONENT(ResetTweener)
public:
    static void describe(sb::TypeBuilder<ResetTweener>& t) {
        t.operation("TurnOffTweener", &ResetTweener::TurnOffTweener).operation("HideObject", &ResetTweener::HideObject);
    }

    static constexpr double kHideSeconds = 2;

    std::vector<sb::Ref<sb::UiTweener>> tweeners;  // the tweeners on its object, taken at wake-up

    // Hides the object kHideSeconds later.
    void TurnOffTweener();
    void HideObject();

    void awake() override;
    void onEnable() override;
};

}  // namespace game
