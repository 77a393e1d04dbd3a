/*
 * Shows loading progress from bus messages: a bare fraction moves the bar alone, while a
 * LoadingDataInfo also sets the label. onDisable must remove the same pairs of handler and message
 * that onEnable added.
 */
#include "game/app/LoadingBar.h"

#include "engine/core/GameObject.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/LoadingDataInfo.h"

namespace game {

void LoadingBar::awake() { m_bar = gameObject().getComponent<sb::UiProgressBar>(); }

void LoadingBar::onEnable() {
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &LoadingBar::UpdateSlider), ReMessageCenter::LOADINGPERCETAGE);
    bus.AddObserver(Handler::of(this, &LoadingBar::UpdateSliderLoading), ReMessageCenter::AA_SETMAXDOWNLOAD);
}

void LoadingBar::onDisable() {
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &LoadingBar::UpdateSlider), ReMessageCenter::LOADINGPERCETAGE);
    bus.RemoveObserver(Handler::of(this, &LoadingBar::UpdateSliderLoading), ReMessageCenter::AA_SETMAXDOWNLOAD);
}

void LoadingBar::UpdateSliderLoading(const void*, const LoadingDataInfo& info) {
    // Amounts "1.5 MB" and "20.0 MB" read "DOWNLOADING 1.5 MB/20.0 MB"; while assets are loading,
    // the amounts are left out. Label and bar are tested separately, so either may be missing.
    if (labelInfo)
        labelInfo->setText(info.isDownload ? "DOWNLOADING " + info.accuiredKb + "/" + info.maxDownloadKb
                                           : std::string("LOADING DATA..."));
    if (m_bar) m_bar->setValue(info.percentage);
}

void LoadingBar::UpdateSlider(const void*, const float& value) {
    if (m_bar) m_bar->setValue(value);
}

}  // namespace game
