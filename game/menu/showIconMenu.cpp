/*
 * Both methods walk the same entry list and skip empty references; openMenu flips the flag first,
 * so picture and entries agree.
 */
#include "game/menu/showIconMenu.h"

namespace game {

void showIconMenu::openMenu() {
    show = !show;
    if (buttonsprite) buttonsprite->setSpriteName(show ? "Unhide" : "Hide");
    for (auto& entry : listMenu)
        if (entry) entry->setActive(show);
}

void showIconMenu::closeAll() {
    for (auto& entry : listMenu)
        if (entry) entry->setActive(false);
}

}  // namespace game
