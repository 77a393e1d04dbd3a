// The main menu's 3D room and park (see MenuRoom.h). The structure is built here:
// the two room areas and the park as roots that RoomManager and the menu show and
// hide, the walking character, the cameras, the stick and the fold-out icon menu.
// What the child sees inside them (walls, furniture, the zones 1 to 7 with their
// trigger volumes and highlights, the park's trees and spawn points with their
// tamanScript, and the characters) is menu content made through the hub:
// "MenuRoom" and "MenuPlayroom" (the areas), "MenuPark", "M_TAKUMO" (the walker).
// Without a hub (a test building the scene alone) the roots stay empty.
//
// Paths: "RoomWorld/Area1", "RoomWorld/Area2", "RoomWorld/Park", "RoomWorld/CharSpot",
// "RoomCharacter", "RoomCamera", "CharacterStage/Model", "CharacterStage/CharacterCamera",
// and under the room overlay "Joystick", "IconMenuButton", "IconMenu/<entry>".
#include "game/scenes/MenuRoom.h"

#include <array>
#include <iterator>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Light.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiSprite.h"
#include "game/app/_Assetbundle.h"
#include "game/menu/CameraControl.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/RoomManager.h"
#include "game/menu/ThirdPersonMovement.h"
#include "game/menu/showIconMenu.h"
#include "game/world/UIJoyStick.h"

namespace game {

namespace {

using sb::UiAnchor;
using sb::UiNode;

// The zones sit on the layer rays ignore by default: a tap's zone ray asks for it by
// mask, and the greeting ray passes through the zones to the park's characters.
constexpr int kZoneLayer = 2;
constexpr float kWalkSpeed = 4.5f;
constexpr glm::vec3 kCharSpot{0, 0, -2.5f};
constexpr glm::vec3 kCameraAt{0, 9.5f, -11.5f};
constexpr glm::vec3 kCameraLooksAt{0, 0.5f, 0.5f};
constexpr float kCameraHeightAboveCharacter = 9.5f;
// The character panel's model stands far below the room, seen by its own camera.
constexpr glm::vec3 kStageAt{0, -100, 0};
// Per character (ListCharacterEnum order): the stage camera's orthographic size and height.
constexpr std::array<float, kCharacterCount> kStageSize{1.45f, 1.5f, 1.75f, 1.55f, 1.55f, 1.45f};
constexpr std::array<float, kCharacterCount> kStageHeight{1.05f, 1.05f, 1.3f, 1.05f, 1.1f, 1.0f};

constexpr glm::vec4 kStickBase{1, 1, 1, 0.45f};
constexpr glm::vec4 kStickKnob{1, 0.62f, 0.25f, 0.95f};
constexpr glm::vec4 kFoldButton{0.98f, 0.55f, 0.20f, 1};
constexpr glm::vec2 kIconSize{184, 88};  // at least 88 high: a child's finger; wide enough for "FRIENDS"
constexpr float kIconGap = 14;

// The icon menu's entries: label, panel (RoomManager.buttonTouchAlt) and colour,
// the colours of the zones that open the same panels.
struct IconEntry {
    const char* name;
    const char* label;
    int panel;
    glm::vec4 colour;
};
constexpr IconEntry kIconEntries[] = {
    {"Home", "HOME", 0, {0.98f, 0.40f, 0.35f, 1}},
    {"Room", "ROOM", 66, {1.00f, 0.72f, 0.20f, 1}},
    {"Characters", "FRIENDS", 1, {1.00f, 0.55f, 0.20f, 1}},
    {"Daily", "DAILY", 8, {0.25f, 0.60f, 0.95f, 1}},
    {"Collection", "CARDS", 5, {0.95f, 0.45f, 0.70f, 1}},
    {"Park", "PARK", 99, {0.35f, 0.75f, 0.30f, 1}},
    {"Leaderboard", "BEST", 7, {0.95f, 0.75f, 0.15f, 1}},
    {"Settings", "SOUND", 4, {0.55f, 0.45f, 0.85f, 1}},
};

// Shows the stage camera only while the character panel is up, so the chosen model
// is not drawn over the room or the other panels.
class StageCameraSwitch : public sb::Component {
    SB_COMPONENT(StageCameraSwitch)
public:
    sb::Ref<sb::GameObject> panel;
    sb::Ref<sb::Camera> camera;
    void lateUpdate() override {
        if (camera) camera->setEnabled(panel && panel->activeInHierarchy());
    }
};

// Makes content `key` under `parent` through the hub; `ready` gets the instance.
void makeContent(sb::GameObject& parent, const std::string& key, std::function<void(sb::GameObject&)> ready = {}) {
    _Assetbundle* hub = _Assetbundle::Instance.get();
    if (!hub) return;
    const sb::Async<sb::GameObject*> made = hub->Instantiate(key, parent.transform());
    made.then([key, ready = std::move(ready)](const sb::Result<sb::GameObject*>& r) {
        if (!r) {
            sb::Log::warning("menu room: " + key + " not made: " + r.error().message);
            return;
        }
        if (ready) ready(*r.value());
    });
}

// A sunny afternoon: the render settings stay with the World, so the run's era look
// would otherwise linger here. The sun shines in over the viewer's left shoulder.
void roomLook(sb::World& w) {
    sb::RenderSettings& r = sb::renderSettings(w);
    r.skyZenith = {0.36f, 0.66f, 0.98f};
    r.skyHorizon = {0.86f, 0.94f, 1.0f};
    r.fogColor = r.skyHorizon;
    r.fogStart = 80;
    r.fogEnd = 260;
    r.ambient = {0.58f, 0.54f, 0.50f};
    sb::GameObject* light = w.createObject("RoomLight");
    light->transform().setEulerAngles({55, 25, 0});
    auto* sun = light->addComponent<sb::Light>();
    sun->setColor({1.0f, 0.95f, 0.86f, 1});
    sun->setIntensity(0.9f);
}

sb::Camera* roomCamera(sb::World& w, sb::GameObject& character) {
    sb::GameObject* eye = w.createObject("RoomCamera");
    eye->setTag("MainCamera");
    eye->transform().setPosition(kCameraAt);
    eye->transform().lookAt(kCameraLooksAt);
    auto* camera = eye->addComponent<sb::Camera>();
    camera->setFieldOfView(50);
    auto* follow = eye->addComponent<CameraControl>();
    follow->targetFollow = &character;
    follow->offset = kCameraHeightAboveCharacter;
    follow->smoother = 2;
    return camera;
}

// The walker: a character controller and ThirdPersonMovement on a root that the
// room shows and hides; its look is the menu character "M_TAKUMO" (every player has him).
ThirdPersonMovement* walkingCharacter(sb::World& w, MainMenuManager* manager) {
    sb::GameObject* root = w.createObject("RoomCharacter");
    root->transform().setPosition(kCharSpot);
    root->transform().setEulerAngles({0, 180, 0});  // facing the viewer until the child walks
    auto* controller = root->addComponent<sb::CharacterController>();
    controller->setRadius(0.45f);
    controller->setHeight(1.8f);
    controller->setCenter({0, 0.95f, 0});
    auto* move = root->addComponent<ThirdPersonMovement>();
    move->manager = manager;
    move->speed = kWalkSpeed;
    const sb::Ref<ThirdPersonMovement> held = move;
    makeContent(*root, characterModelKey(ListCharacterEnum::Takumo), [held](sb::GameObject& look) {
        look.transform().setLocalPosition(glm::vec3(0));
        if (held) held->charAnimator = look.getComponentInChildren<sb::Animator>(true);
    });
    return move;
}

void characterStage(sb::World& w, MainMenuManager* manager, MenuRoomParts& parts) {
    sb::GameObject* stage = w.createObject("CharacterStage");
    stage->transform().setPosition(kStageAt);
    sb::GameObject* model = w.createObject("Model", stage);
    model->transform().setLocalEulerAngles({0, 200, 0});  // turned a little towards the viewer's left
    sb::GameObject* eye = w.createObject("CharacterCamera", stage);
    eye->transform().setLocalPosition({0, kStageHeight[0], -8});
    auto* camera = eye->addComponent<sb::Camera>();
    camera->setOrthographic(true);
    camera->setOrthographicSize(kStageSize[0]);
    camera->setDepth(1);  // over the room camera's picture
    camera->setEnabled(false);
    parts.parentCharacterObject = model;
    parts.cameraCharacter = camera;
    if (!manager) return;
    manager->parentCharacterObject = model;
    manager->cameraCharacter = camera;
    manager->jarak = kStageSize;
    manager->tinggiSpecial = kStageHeight;
    auto* cameraSwitch = stage->addComponent<StageCameraSwitch>();
    cameraSwitch->panel = manager->p_MainGame[0];
    cameraSwitch->camera = camera;
}

sb::GameObject* joystick(const UiNode& overlay) {
    UiNode base = overlay.box("Joystick", {240, 240}, kStickBase, {UiAnchor::BottomLeft, {48, 48}}, 120);
    UiNode knob = base.box("Knob", {116, 116}, kStickKnob, {}, 58);
    knob.get<sb::UiSprite>()->raycastTarget = false;
    auto* stick = base.object()->addComponent<UIJoyStick>();
    stick->target = knob.object();
    stick->clampRadius = 72;
    base.hide();
    return base.object();
}

// The fold-out icon menu: a round button at the top right and two columns of shortcuts
// below it (home and the room first, then the panels of the zones).
void iconMenu(const UiNode& overlay, sb::GameObject& menuObject) {
    auto* icons = menuObject.getComponent<showIconMenu>();
    if (!icons) icons = menuObject.addComponent<showIconMenu>();
    UiNode fold = overlay.button("IconMenuButton", "MENU", {UiAnchor::TopRight, {32, 32}}, sb::UiTone::Primary);
    fold.resize({150, 96}).colour(kFoldButton).corners(48).onClick(menuObject, "openMenu");
    icons->buttonsprite = fold.get<sb::UiSprite>();
    icons->buttonsprite->setSpriteName("Hide");
    // Each entry at its own place: a flowing column would lay them out while hidden.
    UiNode grid = overlay.box("IconMenu", {2 * kIconSize.x + kIconGap, 4 * kIconSize.y + 3 * kIconGap}, glm::vec4(0),
                              {UiAnchor::TopRight, {32, 148}});
    grid.get<sb::UiSprite>()->raycastTarget = false;
    constexpr size_t kPerColumn = (std::size(kIconEntries) + 1) / 2;
    for (size_t i = 0; i < std::size(kIconEntries); ++i) {
        const IconEntry& e = kIconEntries[i];
        const glm::vec2 at{float(1 - i / kPerColumn) * (kIconSize.x + kIconGap), float(i % kPerColumn) * (kIconSize.y + kIconGap)};
        UiNode entry = grid.button(e.name, e.label, {UiAnchor::TopRight, at}, sb::UiTone::Primary);
        entry.resize(kIconSize).textSize(34).colour(e.colour).corners(44).onClick(menuObject, "buttonTouchAlt", e.panel);
        entry.hide();
        icons->listMenu.emplace_back(entry.object());
    }
}

}  // namespace

void buildMenuRoom(sb::World& w, MenuRoomParts& parts) {
    if (!parts.menuObject) {
        sb::Log::error("buildMenuRoom: no menu object; make the MainMenuManager's object first and pass it");
        return;
    }
    auto* manager = parts.menuObject->getComponent<MainMenuManager>();
    // The walker moves and the taps are cast through the physics; it stays with the World.
    w.ensureSubsystem<sb::PhysicsWorld>();
    std::string dataFolder = parts.dataFolder;
    if (dataFolder.empty() && _Assetbundle::Instance) dataFolder = _Assetbundle::Instance->dataFolder;
    if (!dataFolder.empty()) sb::renderResources(w).setRoot(dataFolder);
    roomLook(w);

    sb::GameObject* root = w.createObject("RoomWorld");
    std::array<sb::GameObject*, 2> areas{};
    const char* areaContent[2] = {"MenuRoom", "MenuPlayroom"};
    for (size_t k = 0; k < areas.size(); ++k) {
        areas[k] = w.createObject("Area" + std::to_string(k + 1), root);
        makeContent(*areas[k], areaContent[k]);
        areas[k]->setActive(false);  // shown by the room manager when the menu fades to the room
    }
    sb::GameObject* park = w.createObject("Park", root);
    makeContent(*park, "MenuPark");
    park->setActive(false);
    sb::GameObject* spot = w.createObject("CharSpot", root);
    spot->transform().setPosition(kCharSpot);

    ThirdPersonMovement* walker = walkingCharacter(w, manager);
    sb::Camera* camera = roomCamera(w, walker->gameObject());
    characterStage(w, manager, parts);

    auto* room = parts.menuObject->addComponent<RoomManager>();
    room->camera = camera;
    room->mainMenuManager = manager;
    room->character = &walker->gameObject();
    room->selectedLayer = 1u << kZoneLayer;
    for (auto* a : areas) room->area.emplace_back(a);
    room->charspot = spot;

    parts.roomManager = room;
    parts.Park = park;
    parts.roomCamera = camera;
    parts.character = &walker->gameObject();
    if (parts.overlay && parts.kit) {
        const UiNode overlay = parts.kit->node(*parts.overlay);
        overlay.resize(parts.kit->reference());  // the whole screen: the stick and icons sit at its edges
        parts.joystick = joystick(overlay);
        iconMenu(overlay, *parts.menuObject);
    }
    if (manager) {
        manager->Park = park;
        if (parts.joystick) manager->joystick = parts.joystick;
    }
}

}  // namespace game
