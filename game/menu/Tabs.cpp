/*
 * Shows one of three tab panels at a time and restyles the bar to match. A touch goes through
 * TouchBar to UpdatePositions, which first narrows all tabs and hides all panels, then widens and
 * opens the chosen one. Tabs, sprites, panels and grids share one index, left to right.
 */
#include "game/menu/Tabs.h"

#include "engine/ui/UiLayout.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace game {

void Tabs::awake() {
    // A missing tab or sprite still gets an empty entry, so that sprites[i] keeps belonging to
    // tabs[i].
    sprites.clear();
    for (auto& tab : tabs) sprites.emplace_back(tab ? tab->getComponent<sb::UiSprite>() : nullptr);
}

void Tabs::onEnable() {
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &Tabs::ResetPositionCollection),
                                                 ReMessageCenter::RESET_POS_COLLECTION);
}

void Tabs::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &Tabs::ResetPositionCollection),
                                                    ReMessageCenter::RESET_POS_COLLECTION);
}

void Tabs::TouchBar(int id) {
    if (selectedToolsMarker) selectedToolsMarker->id = id;
    switch (id) {
        case 0: UpdatePositions(TabsPosition::Left); break;
        case 1: UpdatePositions(TabsPosition::Right); break;
        case 2: UpdatePositions(TabsPosition::Center); break;
        default: break;
    }
}

void Tabs::UpdatePositions(TabsPosition pos) {
    tabPos = pos;
    for (auto& sprite : sprites)
        if (sprite) sprite->width = kTabWidth;
    for (auto& panel : panels)
        if (panel) panel->gameObject().setActive(false);
    // UpdatePositionsById casts whatever number it is given, so pos may be out of range: then all
    // tabs stay narrow and no panel is shown.
    const int k = static_cast<int>(pos);
    if (k < 0 || k > 2) return;
    const size_t at = static_cast<size_t>(k);
    if (at < sprites.size() && sprites[at]) sprites[at]->width = kChosenTabWidth;
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (!tabs[i]) continue;
        // The row is the chosen tab and the column the tab being placed: with Center chosen the
        // three go to -125, 0 and 125.
        tabs[i]->transform().setLocalPosition({kTabX[at][i], 0, 0});
        // What sits on a tab (its name) follows the tab's new width.
        for (size_t c = 0; c < tabs[i]->childCount(); ++c)
            if (auto* layout = tabs[i]->child(c)->getComponent<sb::UiLayout>()) layout->apply();
    }
    if (panels[at]) {
        panels[at]->gameObject().setActive(true);
        panels[at]->resetPosition();
    }
    if (grids[at]) grids[at]->reposition();
}

void Tabs::ResetPositionCollection(const void*) {
    const int shown = tabPos == TabsPosition::Left ? 0 : tabPos == TabsPosition::Center ? 1 : 2;
    if (grids[static_cast<size_t>(shown)]) grids[static_cast<size_t>(shown)]->reposition();
    // The tab is passed by value, so switching tabs during the quarter second still resets the
    // panel that was shown when the message came.
    startRoutine(resetScrollLater(static_cast<int>(tabPos)));
}

sb::Routine Tabs::resetScrollLater(int tab) {
    co_await sb::waitSeconds(kScrollResetDelay);
    if (tab >= 0 && tab < 3 && panels[static_cast<size_t>(tab)]) panels[static_cast<size_t>(tab)]->resetPosition();
}

}  // namespace game
