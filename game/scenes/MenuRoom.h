#pragma once
// The 3D world behind the main menu's panels: the room with its areas and zones 1 to
// 7, the park with a spawn point per character, the walking character, the room's
// stick, the cameras, and the RoomManager on the menu manager's object. Called once
// by the menu's scene builder (MainMenuScene.cpp) while the "MainMenu" scene is
// built, after it has made the menu manager's object and the room overlay.
//
// The room's objects are scene roots owned by the scene; the parts below are weak
// handles for the builder, which stores them in the MainMenuManager.

#include <string>

#include "engine/core/Ref.h"

namespace sb {
class Camera;
class GameObject;
class UiKit;
class World;
}  // namespace sb

namespace game {

class MainMenuManager;
class RoomManager;

struct MenuRoomParts {
    // --- given by the menu's builder ---
    sb::GameObject* menuObject = nullptr;  // the MainMenuManager's object; RoomManager joins it
    sb::GameObject* overlay = nullptr;     // uiParentMenu[0]: the room and park overlay (a UI
                                           // object under the menu's canvas); the stick and the
                                           // room's fold-out icon menu go in it. May be null.
    sb::UiKit* kit = nullptr;              // the kit the overlay was made with (needed with overlay)
    std::string dataFolder;                // where the content's materials and meshes are read
                                           // (GameContext::dataFolder); empty: the hub's

    // --- set by buildMenuRoom ---
    sb::Ref<RoomManager> roomManager;
    sb::Ref<sb::GameObject> Park;                   // the park's root: shown for panel 99
    sb::Ref<sb::GameObject> joystick;               // the stick's object (UIJoyStick), in the overlay
    sb::Ref<sb::GameObject> parentCharacterObject;  // where the menu's character model stands
    sb::Ref<sb::Camera> cameraCharacter;            // orthographic camera on that model
    sb::Ref<sb::Camera> roomCamera;                 // the camera taps are cast through
    sb::Ref<sb::GameObject> character;              // the walking character (ThirdPersonMovement)
};

// Builds the room and park (with the World's physics, which the walker and the taps
// need, and the content's render resources read from the data folder) and, when the menu object holds a MainMenuManager, sets its
// Park, joystick, parentCharacterObject and cameraCharacter (and the per-character
// camera values) from what it made.
void buildMenuRoom(sb::World& world, MenuRoomParts& parts);

}  // namespace game
