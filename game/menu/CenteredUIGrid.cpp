/*
 * Pages through the object's children by moving an index and asking the centring component to show
 * that child. start() collects the pages; after that both button handlers change the index, switch
 * the buttons and recentre.
 */
#include "game/menu/CenteredUIGrid.h"

#include <string>

#include "engine/core/Log.h"

namespace game {

namespace {
void hideIfShown(const sb::Ref<sb::GameObject>& button) {
    if (button && button->activeSelf()) button->setActive(false);
}
void showButton(const sb::Ref<sb::GameObject>& button) {
    if (button) button->setActive(true);
}
}  // namespace

void CenteredUIGrid::start() {
    childUI = getComponent<sb::UiCenterOnChild>();
    parents_controller.clear();
    for (size_t i = 0; i < gameObject().childCount(); ++i) parents_controller.emplace_back(gameObject().child(i));
    currentSelectedParent = 0;
    centreOnCurrent();
    // At index 0 this moves nothing and only hides the previous button.
    PrevButtonGrid();
}

void CenteredUIGrid::centreOnCurrent() {
    if (!childUI || currentSelectedParent < 0 ||
        static_cast<size_t>(currentSelectedParent) >= parents_controller.size())
        return;
    if (auto& page = parents_controller[static_cast<size_t>(currentSelectedParent)]) childUI->centerOn(page.get());
}

void CenteredUIGrid::PrevButtonGrid() {
    if (currentSelectedParent > 0) {
        --currentSelectedParent;
        // After a step back there is a next page again, so its button returns.
        showButton(buttons[1]);
        if (currentSelectedParent == 0) hideIfShown(buttons[0]);
        centreOnCurrent();
    } else {
        hideIfShown(buttons[0]);
    }
}

void CenteredUIGrid::NextButtonGrid() {
    // Signed, so an empty strip gives pages - 1 = -1 and the test below fails instead of wrapping
    // to a huge number.
    const auto pages = static_cast<std::int32_t>(parents_controller.size());
    sb::Log::info(std::to_string(pages));
    if (currentSelectedParent < pages - 1) {
        ++currentSelectedParent;
        showButton(buttons[0]);
        if (currentSelectedParent == pages - 1) hideIfShown(buttons[1]);
        centreOnCurrent();
    } else {
        hideIfShown(buttons[1]);
    }
}

}  // namespace game
