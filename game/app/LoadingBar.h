#pragma once
// The loading panel's bar and its status label. While enabled it follows the
// content step's progress on the bus: "AA_MAXDOWNLOAD" (download or load progress,
// with the amounts as text) and "LOADING_PERCENTAGE" (a bare fraction).
// One per loading panel; the bar component sits on the same object.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "game/data/LoadingDataInfo.h"

namespace game {

class LoadingBar : public sb::Component {
    SB_COMPONENT(LoadingBar)
public:
    static void describe(sb::TypeBuilder<LoadingBar>& t) { t.field("labelInfo", &LoadingBar::labelInfo); }

    sb::Ref<sb::UiLabel> labelInfo;  // configured: shows "DOWNLOADING a/b" or "LOADING DATA..."

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // "AA_MAXDOWNLOAD" with a LoadingDataInfo.
    void UpdateSliderLoading(const void* sender, const LoadingDataInfo& info);
    // "LOADING_PERCENTAGE" with a float 0..1.
    void UpdateSlider(const void* sender, const float& value);

    sb::UiProgressBar* bar() const { return m_bar.get(); }

private:
    sb::Ref<sb::UiProgressBar> m_bar;  // taken from this object at creation
};

}  // namespace game
