#pragma once
// The room's fold-out icon menu: one button folds a row of menu entries out and in.
// One per room, on the menu manager's object; the fold-out button calls openMenu by
// name and the room manager calls closeAll when the child walks away. It starts folded.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiSprite.h"

namespace game {

class showIconMenu : public sb::Component {
    SB_COMPONENT(showIconMenu)
public:
    static void describe(sb::TypeBuilder<showIconMenu>& t) {
        t.field("show", &showIconMenu::show);
        t.operation("openMenu", &showIconMenu::openMenu).operation("closeAll", &showIconMenu::closeAll);
    }

    std::vector<sb::Ref<sb::GameObject>> listMenu;  // the entries (set in the scene)
    bool show = false;                              // the entries are folded out
    sb::Ref<sb::UiSprite> buttonsprite;             // the fold-out button: "Unhide" when open, "Hide" when folded

    // Flips `show`, the button's picture and every entry with it.
    void openMenu();
    // Hides every entry; `show` and the button's picture stay, so the next press folds "in".
    void closeAll();
};

}  // namespace game
