#pragma once
// The collection view's three-tab bar: each tab button opens its own scrolling grid,
// and the tab shown is drawn wider. One per collection view, on the bar's object;
// the tab buttons call TouchBar by name. While enabled it listens for
// "RESET_POS_COLLECTION" (the owned-only toggle hid or showed cards) and lays the
// shown tab's grid out anew.

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiScrollView.h"
#include "engine/ui/UiSprite.h"
#include "game/world/ForTagoOnly.h"

namespace game {

enum class TabsPosition : int { Left = 0, Center = 1, Right = 2 };

class Tabs : public sb::Component {
    SB_COMPONENT(Tabs)
public:
    static void describe(sb::TypeBuilder<Tabs>& t) {
        t.operation("TouchBar", &Tabs::TouchBar).operation("UpdatePositions", &Tabs::UpdatePositionsById);
    }

    static constexpr float kTabWidth = 200;       // every tab's sprite ...
    static constexpr float kChosenTabWidth = 268; // ... and the shown one's
    static constexpr double kScrollResetDelay = 0.25;
    // Local x of the three tab buttons, by position (Left, Center, Right).
    static constexpr std::array<std::array<float, 3>, 3> kTabX = {{{-55, 36, 126}, {-125, 0, 125}, {-125, -33, 58}}};

    TabsPosition tabPos = TabsPosition::Left;
    // --- set in the scene ---
    std::array<sb::Ref<sb::GameObject>, 3> tabs;        // the tab buttons, left to right
    std::array<sb::Ref<sb::UiScrollView>, 3> panels;    // the content of each tab
    std::array<sb::Ref<sb::UiGrid>, 3> grids;           // the grid inside each view
    sb::Ref<ForTagoOnly> selectedToolsMarker;           // gets the id of the last tab touched
    // --- collected at wake-up: each tab button's background sprite, in `tabs` order ---
    std::vector<sb::Ref<sb::UiSprite>> sprites;

    // Tab id 0 shows the left tab, 1 the right, 2 the centre.
    void TouchBar(int id);
    void UpdatePositions(TabsPosition pos);
    void UpdatePositionsById(int pos) { UpdatePositions(static_cast<TabsPosition>(pos)); }
    // The bus message "RESET_POS_COLLECTION": lays the shown grid out, then resets its scroll.
    void ResetPositionCollection(const void* sender);

    void awake() override;
    void start() override { UpdatePositions(TabsPosition::Left); }
    void onEnable() override;
    void onDisable() override;

private:
    sb::Routine resetScrollLater(int tab);
};

}  // namespace game
