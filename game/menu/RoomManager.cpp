/*
 * Turns zone ids, taps and menu messages into panel requests and into what the room shows.
 * UpdateSelectedId only stores the id; tapAt and OnMovingArea read it later, so what they do
 * depends on the last id stored before them. A mouse press goes from update to tapAt, and from
 * there through askPanel to the menu manager. Area changes end in showArea, which only switches an
 * area on, so MoveArea hides them all first.
 */
#include "game/menu/RoomManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiSystem.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/OnTriggerObjects.h"
#include "game/menu/TamanCharacterMessage.h"
#include "game/menu/showIconMenu.h"

namespace game {

std::optional<int> RoomManager::panelForZone(int zone) {
    switch (zone) {
        case 1: return int(PanelMainMenu::SelectCharacter);
        case 2: return 8;  // the daily missions, shown at once over the panel
        case 3: return int(PanelMainMenu::Settings);
        case 4: return int(PanelMainMenu::Collections);
        case 5: return int(PanelMainMenu::Taman);
        case 6: return int(PanelMainMenu::MainMenuArea);
        case 7: return int(PanelMainMenu::Leaderboard);
        default: return std::nullopt;
    }
}

void RoomManager::awake() { sm = getComponent<showIconMenu>(); }

// The room starts at area 1 whatever number the scene stored, with the character hidden until
// EnableAreaMap(false) switches it on.
void RoomManager::start() {
    currentRoom = 1;
    if (character) character->setActive(false);
}

void RoomManager::onEnable() {
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &RoomManager::UpdateSelectedId), ReMessageCenter::SELECTED_ID_ROOM);
    bus.AddObserver(Handler::of(this, &RoomManager::enableAreaMessage), ReMessageCenter::ENABLE_AREA_AGAIN);
    bus.AddObserver(Handler::of(this, &RoomManager::OnMovingArea), ReMessageCenter::AREA_ONMOVING);
}

// These must stay the same handler and message pairs as in onEnable; one left out here would
// remain registered for a disabled object.
void RoomManager::onDisable() {
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &RoomManager::UpdateSelectedId), ReMessageCenter::SELECTED_ID_ROOM);
    bus.RemoveObserver(Handler::of(this, &RoomManager::enableAreaMessage), ReMessageCenter::ENABLE_AREA_AGAIN);
    bus.RemoveObserver(Handler::of(this, &RoomManager::OnMovingArea), ReMessageCenter::AREA_ONMOVING);
}

void RoomManager::UpdateSelectedId(const void*, const int& id) { selectedId = id; }

void RoomManager::enableAreaMessage(const void*, const bool& hide) { EnableAreaMap(hide); }

void RoomManager::update() {
    const sb::Input& input = world().input();
    if (input.getMouseButtonDown(0)) tapAt(input.mousePosition());
}

void RoomManager::askPanel(int panel) {
    if (mainMenuManager) mainMenuManager->ChangePanelMainMenu(panel);
}

void RoomManager::tapAt(glm::vec2 pixel) {
    sb::PhysicsWorld* physics = sb::physicsOf(*this);
    if (!camera || !physics) return;
    // A touch on the room's stick or buttons is theirs: without this, a child standing
    // in a zone who touches the stick to walk on would open the zone's panel.
    if (const sb::UiSystem* ui = sb::UiSystem::find(world()))
        if (auto hit = ui->hitTest(pixel); hit && hit->widget) return;
    const sb::Ray ray = camera->screenPointToRay(pixel);

    // This ray sees only selectedLayer. Its hit merely triggers the request below: the panel comes
    // from the zone the character stands in, so with selectedId 3 a hit on zone 5 asks for
    // Settings.
    if (auto hit = physics->raycast(ray, kTapDistance, selectedLayer)) {
        sb::GameObject& object = hit->gameObject();
        sb::Log::info("NAME = " + object.name());
        auto* zone = object.getComponent<OnTriggerObjects>();
        // With the icon menu open, the altID of the zone that was hit is asked for ahead of the
        // panel of selectedId.
        if (sm && sm->show) {
            if (zone) askPanel(zone->altID);
            else sb::Log::warning("\"" + object.name() + "\" is on the room's zone layer without a zone (OnTriggerObjects); give it one");
        }
        // The menu drops a request while a fade runs, so only the first one that
        // starts a fade takes effect.
        if (auto panel = panelForZone(selectedId)) askPanel(*panel);
        if (selectedId != 0 && zone) zone->pressedObject();
    }

    // Cast whether or not the first ray hit, along the same line but on the default layers. The
    // greeting is looked up through the parents because the collider hit may sit below the
    // character's root.
    if (auto hit = physics->raycast(ray, kTapDistance, sb::kDefaultRaycastLayers)) {
        sb::GameObject& object = hit->gameObject();
        if (object.compareTag("interactTaman")) {
            sb::Log::info("sentuh teman di taman " + object.name());
            if (auto* greeting = object.getComponentInParent<TamanCharacterMessage>()) greeting->munculText();
        }
    }
}

void RoomManager::moveChartoSPot() {
    if (character && charspot) character->transform().setPosition(charspot->transform().position());
    // Without this, a tap after the move could still open the panel of the zone just left.
    selectedId = 0;
    if (sm) sm->closeAll();
}

void RoomManager::buttonTouchAlt(int panel) { askPanel(panel); }

void RoomManager::EnableAreaMap(bool hide) {
    if (hide) {
        for (auto& a : area)
            if (a) a->setActive(false);
        return;
    }
    // MoveArea(-1) would leave 0 here, a number showArea ignores; room 1 stands in for it.
    if (currentRoom == 0) currentRoom = 1;
    showArea(currentRoom);
    if (character) character->setActive(true);
}

void RoomManager::OnMovingArea(const void*) { MoveArea(selectedId); }

void RoomManager::MoveArea(int zone) {
    for (auto& a : area)
        if (a) a->setActive(false);
    currentRoom = zone + 1;
    // The wrap is fixed at two rooms and does not follow area.size(), so a third area would need a
    // change here.
    if (currentRoom >= 3) currentRoom = 1;
    showArea(currentRoom);
}

void RoomManager::showArea(int room) {
    // Room 0 wraps to a huge index, which is why room >= 1 is tested before the list is read.
    const size_t i = size_t(room - 1);
    if (room >= 1 && i < area.size() && area[i]) area[i]->setActive(true);
}

}  // namespace game
