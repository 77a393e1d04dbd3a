#pragma once
// The controller of the menu's 3D room and park. It sits on the menu manager's
// object (beside MainMenuManager and the room's showIconMenu), follows which zone
// the walking character stands in, turns a tap into the zone's menu panel and a tap
// on a park character into its greeting, shows one room area at a time and puts
// the character back on its spot at every panel change.
//
// Bus, while enabled: "SELECTED_ID_ROOM" (the zone id or 0, posted by the zones),
// "ENABLE_AREA_AGAIN" and "AREA_ONMOVING" (posted by the menu's panel fade).
// The references are set by the room's builder (game/scenes/MenuRoom.cpp).

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

namespace game {

class MainMenuManager;
class showIconMenu;

class RoomManager : public sb::Component {
    SB_COMPONENT(RoomManager)
public:
    static void describe(sb::TypeBuilder<RoomManager>& t) {
        t.field("currentRoom", &RoomManager::currentRoom)
            .field("selectedId", &RoomManager::selectedId)
            .field("selectedLayer", &RoomManager::selectedLayer);
        t.operation("moveChartoSPot", &RoomManager::moveChartoSPot)
            .operation("buttonTouchAlt", &RoomManager::buttonTouchAlt)
            .operation("EnableAreaMap", &RoomManager::EnableAreaMap)
            .operation("PauseAreaMode", &RoomManager::PauseAreaMode);
    }

    static constexpr float kTapDistance = 100;  // how far a tap's rays reach

    // The menu panel a zone opens; none for numbers outside 1..7.
    static std::optional<int> panelForZone(int zone);

    // --- set in the scene ---
    sb::Ref<sb::Camera> camera;                 // taps are cast through it
    sb::Ref<MainMenuManager> mainMenuManager;
    sb::Ref<sb::GameObject> character;          // the walking character
    std::uint32_t selectedLayer = 0;            // layers a zone tap may hit
    std::vector<sb::Ref<sb::GameObject>> area;  // the room's areas; entry k - 1 is room k
    sb::Ref<sb::GameObject> charspot;           // where the character is put back

    // --- state ---
    std::int32_t currentRoom = 1;  // 1-based number of the area shown
    std::int32_t selectedId = 0;   // the zone the character stands in; 0: none
    sb::Ref<showIconMenu> sm;      // the fold-out icon menu on this object

    void UpdateSelectedId(const void* sender, const int& id);
    // Puts the character on its spot, forgets the zone and folds the icon menu in.
    void moveChartoSPot();
    // For UI buttons: asks the menu for that panel.
    void buttonTouchAlt(int panel);
    // true hides every area; false shows the current one (room 1 when none) and the character.
    void EnableAreaMap(bool hide);
    void PauseAreaMode(bool hide) { EnableAreaMap(hide); }
    void OnMovingArea(const void* sender);
    // Shows the room after the one of `zone`: zone 0 -> room 1, 1 -> room 2, 2 or more -> room 1.
    void MoveArea(int zone);
    // A tap at a pixel (bottom-left origin): the zone ray, then the park-character ray;
    // nothing when a touchable UI element is under the pixel.
    void tapAt(glm::vec2 pixel);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void enableAreaMessage(const void* sender, const bool& hide);
    void showArea(int room);
    void askPanel(int panel);
};

}  // namespace game
