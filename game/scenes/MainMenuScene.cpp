// The main menu scene (build index 1, "MainMenu"): the MainMenuManager on "MainMenu"
// with the menu's flat panels (game/menu/MainMenuPanels), the 3D room and park with
// the RoomManager on the same object (MenuRoom.cpp), the daily-mission and records
// pop-ups (MenuDailyPanels.cpp), and the fade over everything. Every button, toggle
// and slider of the menu plays the sound manager's button sound; the menu manager
// starts the menu music.
//
// Paths the tests and the autoplay use: "MainMenu" (MainMenuManager, RoomManager),
// "MenuCanvas/MenuOverlay/..." (see MainMenuPanels.h), "MenuCanvas/DailyMission",
// "MenuCanvas/Records", "FadeCanvas".
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiToggle.h"
#include "game/app/_Assetbundle.h"
#include "game/core/SoundManager.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuPanels.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/Palette.h"
#include "game/scenes/MenuDailyPanels.h"
#include "game/scenes/MenuRoom.h"
#include "game/scenes/ScreenFade.h"

namespace game {

namespace {

using palette::kSun;
using palette::kCloud;
using palette::kHill;
using palette::kFarHill;

using sb::UiAnchor;
using sb::UiNode;



// The sky behind the flat panels: a sun, clouds and two round hills. It belongs to
// the menu overlay, so the room and the park show when the overlay is hidden.
UiNode menuScenery(const UiNode& overlay) {
    UiNode scene = overlay.box("Scenery", {1280, 720}, glm::vec4(0));
    noTouch(scene);
    scene.object()->transform().setSiblingIndex(0);  // behind every panel
    scene.backdrop("Sky");
    noTouch(scene.box("Sun", {220, 220}, kSun, {UiAnchor::TopRight, {-40, -40}}, 110));
    noTouch(scene.box("Cloud", {260, 90}, kCloud, {UiAnchor::Left, {60, 120}}, 45));
    noTouch(scene.box("Cloud2", {200, 70}, kCloud, {UiAnchor::Right, {200, 150}}, 35));
    noTouch(scene.box("FarHill", {1100, 1100}, kFarHill, {UiAnchor::Bottom, {-460, -960}}, 550));
    noTouch(scene.box("Hill", {1500, 1500}, kHill, {UiAnchor::Bottom, {420, -1380}}, 750));
    return scene;
}

// The button sound for every control below `root` (a tap, a switch, a slider's first touch).
void buttonSounds(sb::GameObject& root) {
    const auto sound = [] {
        if (SoundManager::Instance) SoundManager::Instance->playSoundButton();
    };
    for (auto* b : root.getComponentsInChildren<sb::UiButton>(true)) b->onClick.listen(sound);
    // A toggle on a button (the heroes') sounds through its button: once per tap.
    for (auto* t : root.getComponentsInChildren<sb::UiToggle>(true))
        if (t->isEnabled && !t->getComponent<sb::UiButton>()) t->onChange.listen(sound);
}

}  // namespace

void buildMainMenuScene(sb::World& w, const GameContext& context) {
    sb::Log::info("scene MainMenu");
    sb::GameObject* menuObject = w.createObject("MainMenu");
    auto* manager = menuObject->addComponent<MainMenuManager>();

    sb::UiKit kit(w);
    const DatabaseDetailInformation texts =
        _Assetbundle::Instance ? _Assetbundle::Instance->ListDatabase : DatabaseDetailInformation{};
    MainMenuPanels panels = buildMainMenuPanels(kit, *manager, texts, context.cardsFolder);
    manager->menuBackdrop = menuScenery(panels.menuOverlay).object();

    MenuRoomParts room;
    room.menuObject = menuObject;
    room.overlay = panels.roomOverlay.object();
    room.kit = &kit;
    buildMenuRoom(w, room);
    // The room's builder sets these itself when it finds the manager; a room not
    // built (yet) leaves them empty and the menu skips them.
    if (room.Park) manager->Park = room.Park;
    if (room.joystick) manager->joystick = room.joystick;
    if (room.parentCharacterObject) manager->parentCharacterObject = room.parentCharacterObject;
    if (room.cameraCharacter) manager->cameraCharacter = room.cameraCharacter;

    manager->p_DailyMission = buildDailyMissionPanel(panels.canvas, *menuObject);
    buildRecordsPanel(panels.canvas, *menuObject);
    buttonSounds(*panels.canvas.object());

    // "FadeIn" covers, "Fadeout" (the first fade) and "FadeOut" clear.
    sb::AnimationPlayer* fade = buildScreenFade(kit, static_cast<float>(MainMenuManager::kCoverSeconds),
                                                static_cast<float>(MainMenuManager::kClearSeconds));
    if (const sb::AnimationClip* clear = fade->clip("Fadeout")) {
        sb::AnimationClip again = *clear;
        again.name = "FadeOut";
        fade->addClip(std::move(again));
    }
    fade->gameObject().setActive(false);
    manager->animationFade = fade;
}

}  // namespace game
