// The menu's room: a character walked by the stick into zones, taps through the room
// camera turning into the real menu manager's panels, the icon menu's alternative
// panels, the greeting ray, the areas shown one at a time and the character put back
// on its spot. Headless, 0.02 s frames; the hub and the sound manager sit on inactive
// objects (only their presence counts).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiSystem.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/core/SoundManager.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/OnTriggerObjects.h"
#include "game/menu/RoomManager.h"
#include "game/menu/TamanCharacterMessage.h"
#include "game/menu/ThirdPersonMovement.h"
#include "game/menu/showIconMenu.h"
#include "game/world/UIJoyStick.h"

namespace game::room_test {

// Drives the room, menu, movement and greeting components together in one simulated world: a test
// sets stick outputs or injects pointer and key input, steps frames, then reads the state that
// results. Overlapping a zone sets the room's selectedId. A tap then turns that id, or the tapped
// zone's altID while the icon menu is open, into a panel of the menu manager, and a panel change
// clears the id and moves the character back. Order matters: the character must stand in a zone
// before the tap, and frames must run before an effect can be checked.
constexpr double kStep = 0.02;
// Used twice, and both must agree: zone() puts its objects on this layer and the fixture builds
// the room's tap mask from it.
constexpr int kZoneLayer = 9;

// A controller with a "walking" flag and a one-second "Intro" state beside "Idle".
std::shared_ptr<const sb::AnimatorController> greetingController() {
    auto c = std::make_shared<sb::AnimatorController>();
    // The movement code sets this flag by name. No state here reacts to it, so the tests read the
    // flag itself and not a walk state.
    c->parameters.push_back({"walking", sb::AnimatorParameterType::Bool, 0});
    sb::AnimatorLayer base;
    base.name = "Base";
    base.states.push_back(sb::AnimatorState{"Idle", 1, true, 1, {}});
    base.states.push_back(sb::AnimatorState{"Intro", 1, false, 1, {}});
    c->layers.push_back(base);
    return c;
}

// Builds the scene once per test. The world owns the objects and the pointers below only refer
// into it, so they are valid just as long as the world is.
class Room : public ::testing::Test {
protected:
    Room() {
        world.addSubsystem<sb::PhysicsWorld>();
        // Physics step and frame step are equal, so frame counts can be read as physics steps.
        world.time().fixedDeltaTime = kStep;
        sb::GameObject* services = world.createObject("Services");
        services->setActive(false);
        // Instance is static and outlives this fixture, which is why the destructor resets it;
        // otherwise the next test would start with a reference from a world that is gone.
        _Assetbundle::Instance = services->addComponent<_Assetbundle>();
        SoundManager::Instance = services->addComponent<SoundManager>();

        sb::GameObject* eye = world.createObject("RoomCamera");
        // Looks down at 45 degrees with the origin in the middle of the view, so zones placed
        // there project to a point on the screen that tapOn can press.
        eye->transform().setPosition({0, 12, -12});
        eye->transform().lookAt({0, 0, 0});
        camera = eye->addComponent<sb::Camera>();

        stickObject = world.createObject("Joystick");
        stickObject->setActive(false);  // read only: the test sets its outputs
        stick = stickObject->addComponent<UIJoyStick>();

        spot = world.createObject("CharSpot");
        spot->transform().setPosition({0, 0, -6});
        walker = world.createObject("Walker");
        // Kept inactive until its components are added and wired, so that movement does not start
        // without its animator and manager.
        walker->setActive(false);
        walker->transform().setPosition({0, 0, -6});
        auto* cc = walker->addComponent<sb::CharacterController>();
        cc->setCenter({0, 1, 0});
        animator = walker->addComponent<sb::Animator>();
        animator->setController(greetingController());
        move = walker->addComponent<ThirdPersonMovement>();
        move->charAnimator = animator;
        move->speed = 5;

        for (int k = 0; k < 2; ++k) {
            areas.push_back(world.createObject("Area" + std::to_string(k + 1)));
            // Both areas start hidden, so an area found active later was switched on by the room.
            areas.back()->setActive(false);
        }
        daily = world.createObject("DailyMission");
        daily->setActive(false);

        sb::GameObject* holder = world.createObject("MenuManager");
        // Same pattern as the walker: the menu, the icon menu and the room get their references
        // first and are activated together afterwards.
        holder->setActive(false);
        menu = holder->addComponent<MainMenuManager>();
        menu->p_DailyMission = daily;
        menu->joystick = stickObject;
        icons = holder->addComponent<showIconMenu>();
        iconEntry = world.createObject("IconEntry");
        icons->listMenu.push_back(iconEntry);
        room = holder->addComponent<RoomManager>();
        room->camera = camera;
        room->mainMenuManager = menu;
        room->character = walker;
        // A bit mask, not a layer number: 1u << 9 is 512, which selects layer 9 alone.
        room->selectedLayer = 1u << kZoneLayer;
        room->charspot = spot;
        for (auto* a : areas) room->area.push_back(a);
        move->manager = menu;
        holder->setActive(true);
        walker->setActive(true);
        frames(60);  // the opening fade (to panel 0) ends
        EXPECT_FALSE(walker->activeSelf()) << "the room hides its character at start";
        // The argument reads backwards: false shows the area and the character, true hides the
        // areas. Without this call the walker would still be hidden and no test could walk it.
        room->EnableAreaMap(false);     // as the menu's fade to the room does
    }
    ~Room() override {
        _Assetbundle::Instance.reset();
        SoundManager::Instance.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kStep);
    }
    // Adds a half before truncating because a quotient can land just below a whole number: 1.2 /
    // 0.02 must give 60 frames, not 59.
    void seconds(double s) { frames(int(s / kStep + 0.5)); }

    // A zone: a trigger box on the zone layer with its highlight as first child.
    OnTriggerObjects* zone(int id, glm::vec3 at, int altID = 0) {
        sb::GameObject* o = world.createObject("Zone" + std::to_string(id));
        // Inactive while it is built, so id, altID and the highlight child are in place when the
        // zone wakes.
        o->setActive(false);
        o->setTag("Interactions");
        o->setLayer(kZoneLayer);
        o->transform().setPosition(at);
        auto* box = o->addComponent<sb::BoxCollider>();
        box->setSize({2, 2, 2});
        // Raises the two-unit cube to stand on the floor, y from 0 to 2. Taps therefore aim at y =
        // 1, the middle of the box.
        box->setCenter({0, 1, 0});
        box->setIsTrigger(true);
        // Has to be the zone's first child; the tests look it up as child(0).
        world.createObject("Highlight", o);
        auto* z = o->addComponent<OnTriggerObjects>();
        z->id = id;
        z->altID = altID;
        o->setActive(true);
        return z;
    }

    // A pointer press and release at the screen point of a world position.
    void tapOn(glm::vec3 at) {
        const glm::vec3 p = camera->worldToScreenPoint(at);
        world.input().pointerDown(0, {p.x, p.y});
        // Press and release fall in separate frames so that each is seen by an update; a tap
        // therefore costs 0.04 s.
        frames(1);
        world.input().pointerUp(0, {p.x, p.y});
        frames(1);
    }

    // Puts the character into (or out of) zones and lets the physics see it.
    void standAt(glm::vec3 at) {
        // Sets the position directly, without walking; the trigger overlap is only noticed in the
        // frames that follow.
        walker->transform().setPosition(at);
        frames(2);
    }

    sb::World world;
    sb::Camera* camera = nullptr;
    sb::GameObject *stickObject = nullptr, *spot = nullptr, *walker = nullptr, *daily = nullptr, *iconEntry = nullptr;
    UIJoyStick* stick = nullptr;
    sb::Animator* animator = nullptr;
    ThirdPersonMovement* move = nullptr;
    std::vector<sb::GameObject*> areas;
    MainMenuManager* menu = nullptr;
    showIconMenu* icons = nullptr;
    RoomManager* room = nullptr;
};

TEST_F(Room, StickWalksTheCharacterIntoAZoneAndOutAgain) {
    OnTriggerObjects* z = zone(3, {0, 0, 0});
    sb::GameObject* highlight = z->gameObject().child(0);
    EXPECT_FALSE(highlight->activeSelf());

    stick->joyStickPosY = 1;  // straight ahead, +z in the world
    // At speed 5 the walker goes from z = -6 to about -1, the near face of the zone, where its own
    // radius already overlaps the box.
    seconds(1.0);
    EXPECT_EQ(room->selectedId, 3);
    EXPECT_TRUE(highlight->activeSelf());
    EXPECT_TRUE(move->walking);
    EXPECT_TRUE(animator->getBool("walking"));

    // Another 6 units bring it to about z = 5, well past the far face at z = 1.
    seconds(1.2);  // through the zone and out the far side
    EXPECT_GT(walker->transform().position().z, 1.5f);
    EXPECT_EQ(room->selectedId, 0);
    EXPECT_FALSE(highlight->activeSelf());

    stick->joyStickPosY = 0;
    frames(2);
    EXPECT_FALSE(move->walking);
    EXPECT_FALSE(animator->getBool("walking"));
}

TEST_F(Room, TheStickMovesAlongWorldAxesAtSpeedAndTurnsTheCharacterSmoothly) {
    stick->joyStickPosX = 1;  // to the right: +x, heading 90 degrees
    frames(1);
    // Measured after the first frame, so the distance below covers exactly 50 frames: 5 * 50 *
    // 0.02 = 5 units.
    const glm::vec3 start = walker->transform().position();
    const glm::vec3 firstFacing = walker->transform().forward();
    EXPECT_GT(firstFacing.x, 0.0f);
    // The character starts out facing +z, so a z part above 0.5 means it has turned less than 60
    // of the 90 degrees.
    EXPECT_GT(firstFacing.z, 0.5f) << "one frame turns only part of the way";
    frames(50);
    const glm::vec3 moved = walker->transform().position() - start;
    EXPECT_NEAR(moved.x, 5 * 50 * kStep, 0.05);
    EXPECT_NEAR(moved.z, 0, 1e-3);
    EXPECT_NEAR(walker->transform().forward().x, 1, 1e-3);

    // Input below the dead zone stands still.
    stick->joyStickPosX = 0.05f;
    const glm::vec3 before = walker->transform().position();
    frames(10);
    EXPECT_NEAR(glm::distance(walker->transform().position(), before), 0, 1e-4);
}

TEST_F(Room, WithJapanVersionTheKeysWalkAndTheStickIsIgnored) {
    move->japanVersion = true;
    // Stays pushed to the right throughout, so any drift along x would show that the stick is
    // still read.
    stick->joyStickPosX = 1;
    const glm::vec3 start = walker->transform().position();
    world.input().pressKey(sb::Key::Up);
    frames(20);
    const glm::vec3 moved = walker->transform().position() - start;
    EXPECT_NEAR(moved.x, 0, 1e-3);
    // 20 frames at speed 5 make 2 units; the lower limit leaves some slack.
    EXPECT_GT(moved.z, 1.5f);
}

TEST_F(Room, TurningTakesTheShortWayRound) {
    float velocity = 0;
    // From 170 towards -170: twenty degrees through 180, not 340 back through 0.
    const float next = ThirdPersonMovement::smoothDampAngle(170, -170, velocity, 0.1f, 0.02f);
    // The result is not wrapped: -170 is treated as 190, so a step the short way lies between 170
    // and 190, while the long way would fall below 170.
    EXPECT_GT(next, 170.0f);
    EXPECT_LT(next, 190.0f);
}

// A tap on the zone the character stands in opens the zone's panel.
struct ZoneCase {
    int zone;
    PanelMainMenu panel;  // after the fade
};

// Adds the zone table to the same fixture, so the plain Room tests stay free of parameters.
class RoomZoneTap : public Room, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(RoomZoneTap, OpensTheZonesPanel) {
    const ZoneCase c = GetParam();
    OnTriggerObjects* z = zone(c.zone, {0, 0, 0});
    standAt({0, 0, 0});
    ASSERT_EQ(room->selectedId, c.zone);
    sb::LogCapture log;
    tapOn({0, 1, 0});
    // This log line names the object the tap ray hit, which shows that the tap reached the zone
    // and not only that a panel opened.
    EXPECT_TRUE(log.contains("NAME = Zone" + std::to_string(c.zone)));
    EXPECT_TRUE(world.tweens().isTweening(z->triggerObject.get())) << "the pressed look plays";
    seconds(3);
    EXPECT_EQ(menu->currentPanel, c.panel);
}

// Zone 2 is absent because it opens without a fade and has its own test below.
INSTANTIATE_TEST_SUITE_P(Zones, RoomZoneTap,
                         ::testing::Values(ZoneCase{1, PanelMainMenu::SelectCharacter},
                                           ZoneCase{3, PanelMainMenu::Settings},
                                           ZoneCase{4, PanelMainMenu::Collections},
                                           ZoneCase{5, PanelMainMenu::Taman},
                                           ZoneCase{6, PanelMainMenu::MainMenuArea},
                                           ZoneCase{7, PanelMainMenu::Leaderboard}));

TEST_F(Room, TheDailyMissionZoneShowsItsPanelAtOnceWithoutAFade) {
    zone(2, {0, 0, 0});
    standAt({0, 0, 0});
    const PanelMainMenu before = menu->currentPanel;
    tapOn({0, 1, 0});
    EXPECT_TRUE(daily->activeSelf());
    EXPECT_FALSE(menu->onchangeAnimation);
    // The daily panel is only activated as an object; the menu's current panel does not take part.
    EXPECT_EQ(menu->currentPanel, before);
}

TEST_F(Room, ATouchOnTheRoomsUiIsNotAZoneTap) {
    zone(3, {0, 0, 0});
    standAt({0, 0, 0});
    sb::UiSystem::install(world).setScreen({1280, 720});
    sb::UiKit kit(world);
    sb::UiNode canvas = kit.canvas("Overlay");
    // Covers the full screen size set above, so wherever the zone projects to, the touch lands on
    // the UI first.
    canvas.box("Stick", {1280, 720}, {1, 1, 1, 0.3f});  // touchable, over the whole screen
    frames(1);
    sb::LogCapture log;
    tapOn({0, 1, 0});
    EXPECT_FALSE(log.contains("NAME = Zone3"));
    EXPECT_FALSE(menu->onchangeAnimation) << "the zone's panel does not open";
}

TEST_F(Room, AZoneNumberOutsideTheTableOpensNothing) {
    zone(9, {0, 0, 0});
    standAt({0, 0, 0});
    tapOn({0, 1, 0});
    EXPECT_FALSE(menu->onchangeAnimation);
    // Opening is the panel the fixture's first fade ended on, so nothing has changed since.
    EXPECT_EQ(menu->currentPanel, PanelMainMenu::Opening);
}

TEST_F(Room, ATapOutsideAnyZoneOnlyCastsTheGreetingRay) {
    // Spans x from 3 to 5, away from the walker, so a zone exists but none is selected.
    zone(1, {4, 0, 0});
    sb::GameObject* friendObject = world.createObject("Friend");
    friendObject->setActive(false);
    friendObject->setTag("interactTaman");
    friendObject->transform().setPosition({-4, 0, 0});
    auto* box = friendObject->addComponent<sb::BoxCollider>();
    box->setSize({1, 3, 1});
    box->setCenter({0, 1.5f, 0});
    auto* greeter = friendObject->addComponent<TamanCharacterMessage>();
    sb::GameObject* model = world.createObject("Model", friendObject);
    auto* friendAnimator = model->addComponent<sb::Animator>();
    friendAnimator->setController(greetingController());
    // Activated last, once the model child with its animator exists for the greeter to use.
    friendObject->setActive(true);
    frames(1);

    sb::LogCapture log;
    tapOn({-4, 1.5f, 0});
    EXPECT_TRUE(log.contains("sentuh teman di taman Friend"));
    EXPECT_FALSE(menu->onchangeAnimation) << "no zone, no panel";
    EXPECT_TRUE(greeter->showtext);
    EXPECT_TRUE(friendAnimator->isInState("Intro"));

    // A tap during the greeting does not start it again; after 3 s it may.
    seconds(0.5);
    // Forces the state away from "Intro", so that a second greeting would be visible if the tap
    // started one.
    friendAnimator->play("Idle");
    tapOn({-4, 1.5f, 0});
    EXPECT_TRUE(friendAnimator->isInState("Idle"));
    // Brings the total to about 3.2 s since the first tap but only 2.6 s since the second, so
    // showtext could not be false yet if the second tap had restarted the time.
    seconds(2.6);
    EXPECT_FALSE(greeter->showtext);
    tapOn({-4, 1.5f, 0});
    EXPECT_TRUE(friendAnimator->isInState("Intro"));
}

TEST_F(Room, WithTheIconMenuOpenTheTappedZonesAlternativePanelWins) {
    // Zone 1 on its own leads to SelectCharacter, so Leaderboard can only come from altID.
    zone(1, {0, 0, 0}, int(PanelMainMenu::Leaderboard));
    standAt({0, 0, 0});
    icons->openMenu();
    ASSERT_TRUE(icons->show);
    tapOn({0, 1, 0});
    seconds(3);
    // The alternative panel's fade started first; the zone's own request was dropped.
    EXPECT_EQ(menu->currentPanel, PanelMainMenu::Leaderboard);
}

TEST_F(Room, APanelChangePutsTheCharacterBackAndForgetsTheZone) {
    zone(4, {0, 0, 0});
    standAt({0, 0, 0});
    icons->openMenu();
    ASSERT_EQ(room->selectedId, 4);
    menu->ChangePanelMainMenu(int(PanelMainMenu::Settings));
    seconds(1.5);
    // An exact comparison works because the character is placed on the spot, not walked there.
    EXPECT_EQ(walker->transform().position(), spot->transform().position());
    EXPECT_EQ(room->selectedId, 0);
    EXPECT_FALSE(iconEntry->activeSelf());
    EXPECT_TRUE(icons->show) << "closeAll keeps the fold-out state";
}

// MoveArea shows the area after the zone's: 0 -> room 1, 1 -> room 2, 2 or more -> room 1.
TEST_F(Room, MovingShowsOneAreaChosenByTheZone) {
    // The cases run on one room in sequence, so going from zone 1 to zone 2 also checks that the
    // second area is hidden again.
    const struct {
        int zone;
        int room;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}, {5, 1}};
    for (const auto& c : cases) {
        room->selectedId = c.zone;
        // Goes through the notification and not a direct call, so the room's subscription is
        // tested too.
        ReNotificationCenter::instance().PostNotification(ReMessageCenter::AREA_ONMOVING, this);
        EXPECT_EQ(room->currentRoom, c.room) << "zone " << c.zone;
        EXPECT_EQ(areas[0]->activeSelf(), c.room == 1) << "zone " << c.zone;
        // currentRoom counts from 1 while areas counts from 0: room 2 is areas[1].
        EXPECT_EQ(areas[1]->activeSelf(), c.room == 2) << "zone " << c.zone;
    }
}

TEST_F(Room, EnablingTheAreaMapShowsTheCurrentAreaAndTheCharacterHidingHidesAll) {
    auto& bus = ReNotificationCenter::instance();
    room->MoveArea(1);
    bus.PostNotification(ReMessageCenter::ENABLE_AREA_AGAIN, this, true);
    EXPECT_FALSE(areas[0]->activeSelf());
    EXPECT_FALSE(areas[1]->activeSelf());

    walker->setActive(false);
    // Zero names no area, since counting starts at 1; showing the map must then fall back to the
    // first one.
    room->currentRoom = 0;
    bus.PostNotification(ReMessageCenter::ENABLE_AREA_AGAIN, this, false);
    EXPECT_EQ(room->currentRoom, 1);
    EXPECT_TRUE(areas[0]->activeSelf());
    EXPECT_TRUE(walker->activeSelf());
}

TEST_F(Room, TheMenusFadeToTheRoomShowsTheRoomWithItsCharacter) {
    // Hidden as after any other panel; the fade to panel 66 brings area 1 and it back.
    room->EnableAreaMap(true);
    walker->setActive(false);
    menu->ChangePanelMainMenu(int(PanelMainMenu::MainMenuArea));
    seconds(3);
    EXPECT_TRUE(areas[0]->activeSelf());
    EXPECT_TRUE(walker->activeSelf());
    // The way back matters as well: leaving for another panel has to hide the area again.
    menu->ChangePanelMainMenu(int(PanelMainMenu::Settings));
    seconds(3);
    EXPECT_FALSE(areas[0]->activeSelf());
}

}  // namespace game::room_test
