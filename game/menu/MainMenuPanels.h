#pragma once
// The main menu's flat panels, built by code: both home screens, the four loadout
// panels (characters, friends, gadgets, worlds), settings, the card collection with
// its three tabs and the leaderboard, under one canvas, with every reference the
// MainMenuManager reads set on it. Called by the menu's scene builder while the
// "MainMenu" scene is built; the objects belong to the scene.
//
// The look is for small hands: every control at least 88 x 88 canvas units, rounded
// and bright; a locked item is grey under a padlock, a chosen one framed in gold with
// a tick. Labels are sized to fit their boxes (fitLabel) in every language file.
//
// Paths (under "MenuCanvas/MenuOverlay"): "Home/Play", "Velmo/Play", "Loadout/Characters/Grid/Character{0..5}",
// "Loadout/Characters/Next", "Loadout/Gadgets/Grid/Gadget{1..26}", "Loadout/Gadgets/Next",
// "Loadout/Gadgets/Count", "Loadout/Eras/Era{0..2}", "Loadout/Eras/Go", "Collections/...",
// "Leaderboard/...", "Settings/...". The room overlay is "MenuCanvas/RoomOverlay".

#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/UiKit.h"
#include "game/data/DatabaseDetailInformation.h"

namespace sb {
class UiLabel;
}

namespace game {

class MainMenuManager;
class Tabs;

struct MainMenuPanels {
    sb::UiNode canvas;        // "MenuCanvas"
    sb::UiNode roomOverlay;   // uiParentMenu[0]: filled by the room's builder
    sb::UiNode menuOverlay;   // uiParentMenu[1]: every flat panel
    Tabs* collectionTabs = nullptr;
};

// Builds the panels under a new canvas and sets the manager's references. `texts`
// gives the names and descriptions shown (the hub's language texts); `cardsFolder`
// holds thumbs/card_NNN.png pictures for the collection (empty or missing: numbered
// placeholders).
MainMenuPanels buildMainMenuPanels(sb::UiKit& kit, MainMenuManager& manager, const DatabaseDetailInformation& texts,
                                   const std::string& cardsFolder);

// The width a text takes at a font size, estimated from its letters (wide capitals,
// narrow spaces) on the generous side, so a label sized by it does not overflow.
float estimatedTextWidth(std::string_view text, int fontSize);
// The largest font size up to `fontSize` at which every line of the label's text fits
// its width; the label's height follows its lines.
void fitLabel(sb::UiLabel& label, int fontSize);
// Breaks a text into lines of at most `maxChars` letters at spaces (a longer word
// stands alone on its line).
std::string wrapText(std::string_view text, size_t maxChars);

}  // namespace game
