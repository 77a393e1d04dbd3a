// The run scene (build index 2, "MainGameScene"): the object carrying the run
// manager, its HUD and the gadget controller, with every scene reference they read;
// the intro controller; the engine camera and its rigs; the intro and take-off
// timelines; the screen fade; the light and the era's look. Built each time a run
// starts; the run manager then creates the character and the track from content.
//
// Paths the tests and scripts use: "GameManager" (NewGameManager, UIManagerGame,
// ToolsAndPoweup), "Hud/ScoreCard/Distance", ".../Score", ".../Best",
// "Hud/Snacks/Count", "Hud/Health/Bar", "Hud/FlyButton" (with "Cooldown/Seconds"),
// "Hud/FlyTime" (the fly time bar), "Hud/PauseButton", "Hud/PausePanel/ResumeButton" and ".../MenuButton",
// "Hud/ChoicePanel/Grid/Choice0..2", "Hud/TutorialPanel" (pages under
// "Pages/Strip/Page0..2", "CloseButton"), "Hud/GadgetNotice" (with "Description"),
// "Hud/GadgetTimer" (with "Name" and "Bar"), "Hud/Joystick",
// "FadeCanvas" (the fade player), "Main Camera", the rigs "cam", "cameraFlymode",
// "parentFlyCamera/flyCamera", "IntroCamera", and the timelines "timeLineStart",
// "flyTimeline".
#include <charconv>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/CameraBrain.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/anim/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCenterOnChild.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiKit.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTweener.h"
#include "game/data/GameEnums.h"
#include "game/data/SettingsKeys.h"
#include "game/run/NewGameManager.h"
#include "game/run/TimelinerController.h"
#include "game/run/UIManagerGame.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/Palette.h"
#include "game/scenes/ScreenFade.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/audio/AudioSource.h"
#include "game/world/AutoDestroyParticle.h"
#include "game/world/CoinScript.h"
#include "game/world/MagnetDetector.h"
#include "game/world/ObstacleScript.h"
#include "game/world/autoDestroyBrokeObstacle.h"
#include "game/world/BlobShadow.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/LockCameraX.h"
#include "game/world/PlatformDestroy.h"
#include "game/world/PlatformMoving.h"
#include "game/world/PlayerAnimationsTriggers.h"
#include "game/world/PlayerMove.h"
#include "game/world/SwipeDetector.h"
#include "game/world/ResetTweener.h"
#include "game/world/ToolsAndPoweup.h"
#include "game/world/ToolsSpawner.h"
#include "game/world/UIJoyStick.h"

namespace game {


namespace {

using sb::UiAnchor;
using sb::UiNode;
using sb::UiText;
using sb::UiTone;
using palette::kSnack;
using palette::kSnackCrust;

// Scene settings of the run.
constexpr float kMovingSpeed = 14, kMaxSpeed = 30, kAcceleration = 0.1f;
constexpr int kPiecesAtStart = 5;
// Physics layers of the run's content: the character, and the fragments of a broken
// obstacle.
constexpr int kCharacterLayer = 8, kFragmentLayer = 12;
constexpr int kObstacleLayer = 9, kSnackLayer = 10;  // the area content's layers
// The main rig: behind and above the character, looking down the track.
constexpr glm::vec3 kCamPosition{0, 6, -9};
constexpr float kCamPitch = 15;
constexpr float kFarClip = 420;  // the start's five pieces of 60 and the bend beyond them
// Rig priorities: the intro above the take-off above fly mode above the main rig.
constexpr int kCamPriority = 10, kFlyModePriority = 12, kTakeOffPriority = 14, kIntroPriority = 20;
constexpr double kIntroSeconds = 6.5;    // the intro controller starts the run then
constexpr double kTakeOffSeconds = 7.5;  // fly button to FlyMode
constexpr double kTakeOffViewSeconds = 6;  // the take-off view until the screen is faded

// HUD colours: white text on deep translucent navy cards reads over any sky.
constexpr glm::vec4 kCard{0.07f, 0.12f, 0.33f, 0.62f};
constexpr glm::vec4 kCaption{1.0f, 0.86f, 0.30f, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kSnackShine{1.0f, 0.93f, 0.62f, 1};
constexpr glm::vec4 kHeart{0.95f, 0.25f, 0.35f, 1};
constexpr glm::vec4 kShade{0.05f, 0.08f, 0.22f, 0.45f};
constexpr glm::vec4 kCooldown{0.05f, 0.08f, 0.22f, 0.62f};

// Each era's sky, haze and shade: the fog takes the horizon's colour, so the bent
// track melts into the sky well before the far end of the pieces laid.
void eraLook(sb::World& w, int era) {
    struct Look {
        glm::vec3 zenith, horizon, ambient;
    };
    static constexpr Look kLooks[kAreaCount] = {
        {{0.30f, 0.60f, 0.93f}, {0.96f, 0.89f, 0.70f}, {0.50f, 0.45f, 0.40f}},  // Prehistoric: warm, dusty haze
        {{0.36f, 0.42f, 0.96f}, {0.80f, 0.86f, 1.00f}, {0.44f, 0.46f, 0.60f}},  // Future: violet blue, cool
        {{0.22f, 0.56f, 0.98f}, {0.74f, 0.89f, 1.00f}, {0.46f, 0.48f, 0.50f}},  // Now: a clear summer day
    };
    const Look& look = kLooks[era >= 0 && era < kAreaCount ? era : 0];
    sb::RenderSettings& r = sb::renderSettings(w);
    r.skyZenith = look.zenith;
    r.skyHorizon = look.horizon;
    r.fogColor = look.horizon;
    r.ambient = look.ambient;
    r.fogStart = 70;
    r.fogEnd = 250;
    r.sunSize = 2.5f;
}

// The era the stored loadout names; 0 when there is none.
int storedEra(sb::World& w) {
    if (!w.hasSettings()) return 0;
    auto loadout = fromJson<PlayerSelectionDetail>(w.settings().getString(SettingsKeys::GameStartData));
    return loadout ? loadout->selectionArea : 0;
}

sb::GameObject* object(sb::World& w, const char* name, glm::vec3 position, glm::vec3 euler = {},
                       sb::GameObject* parent = nullptr) {
    sb::GameObject* o = w.createObject(name, parent);
    o->transform().setLocalPosition(position);
    o->transform().setLocalEulerAngles(euler);
    return o;
}

sb::VirtualCamera* rig(sb::GameObject& o, int priority) {
    auto* r = o.addComponent<sb::VirtualCamera>();
    r->setPriority(priority);
    return r;
}

sb::AnimationCurve curve(std::string path, std::string property, std::vector<sb::Keyframe> keys) {
    return sb::AnimationCurve{std::move(path), std::move(property), std::move(keys)};
}

// A clip moving its object through `points` (local positions, evenly in time).
sb::AnimationClip path(std::string name, float length, const std::vector<glm::vec3>& points) {
    sb::AnimationClip clip{std::move(name), length, false, {}, {}};
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<sb::Keyframe> keys;
        for (size_t i = 0; i < points.size(); ++i)
            keys.push_back({length * float(i) / float(points.size() - 1), points[i][axis]});
        clip.curves.push_back(curve("", std::string("localPosition.") + "xyz"[axis], std::move(keys)));
    }
    return clip;
}

struct Cameras {
    sb::VirtualCamera* cam;
    sb::VirtualCamera* flyMode;
    sb::GameObject* parentFly;
    sb::GameObject* intro;
    sb::TimelinePlayer* introTimeline;
    sb::TimelinePlayer* flyTimeline;
    sb::Camera* camera;
};

Cameras cameras(sb::World& w) {
    Cameras c{};
    sb::GameObject* main = object(w, "Main Camera", kCamPosition, {kCamPitch, 0, 0});
    main->setTag("MainCamera");
    c.camera = main->addComponent<sb::Camera>();
    c.camera->setClipPlanes(0.3f, kFarClip);
    main->addComponent<sb::CameraBrain>()->setDefaultBlend(1.0f);

    // The main rig stays put while running (the track comes to the character) and
    // follows the character only while it lands; its x stays on the track's middle.
    sb::GameObject* camObject = object(w, "cam", kCamPosition, {kCamPitch, 0, 0});
    c.cam = rig(*camObject, kCamPriority);
    c.cam->setFollowOffset(kCamPosition);
    camObject->addComponent<LockCameraX>()->m_XPosition = 0;

    // Fly mode: further back and higher, following the character (set by the manager).
    sb::GameObject* flyMode = object(w, "cameraFlymode", {0, 9, -13}, {20, 0, 0});
    c.flyMode = rig(*flyMode, kFlyModePriority);
    c.flyMode->setFollowOffset({0, 9, -13});
    c.flyMode->setDamping({0.4f, 0.4f, 0});
    flyMode->setActive(false);

    // Take-off: ahead of the character looking back at it; the manager moves the
    // parent sideways to the character, and the view rises with the take-off.
    c.parentFly = object(w, "parentFlyCamera", {0, 2.2f, 8}, {8, 180, 0});
    sb::GameObject* flyCamera = object(w, "flyCamera", {0, 0, 0}, {}, c.parentFly);
    rig(*flyCamera, kTakeOffPriority);
    auto* rise = flyCamera->addComponent<sb::AnimationPlayer>();
    // The character shoots up to flying height within a few seconds: the view backs
    // off, rises and looks up after it.
    sb::AnimationClip takeOff = path("TakeOff", float(kTakeOffViewSeconds), {{0, 0, 0}, {0, 2, -2.5f}, {0, 4.5f, -4.5f}, {0, 7, -6}});
    takeOff.curves.push_back(
        curve("", "localEulerAngles.x", {{0, 0}, {1.5f, -18}, {3, -30}, {float(kTakeOffViewSeconds), -30}}));
    rise->addClip(std::move(takeOff));
    rise->setDefaultClip("TakeOff");
    flyCamera->setActive(false);

    // The intro: a sweep from in front of the character round its side to the main
    // rig's place, looking at the character and the track ahead of it.
    sb::GameObject* focus = object(w, "IntroFocus", {0, 1.2f, 3});
    c.intro = object(w, "IntroCamera", {5, 2.2f, 8});
    sb::VirtualCamera* introRig = rig(*c.intro, kIntroPriority);
    introRig->setLookAt(&focus->transform());
    introRig->setFieldOfView(55);
    auto* sweep = c.intro->addComponent<sb::AnimationPlayer>();
    sweep->addClip(path("IntroSweep", float(kIntroSeconds),
                        {{5, 2.2f, 8}, {-6.5f, 3.2f, 4}, {-5, 5, -5}, {kCamPosition.x, kCamPosition.y, kCamPosition.z}}));
    sweep->setDefaultClip("IntroSweep");
    c.intro->setActive(false);

    sb::GameObject* intro = w.createObject("timeLineStart");
    c.introTimeline = intro->addComponent<sb::TimelinePlayer>();
    c.introTimeline->setDuration(kIntroSeconds);
    c.introTimeline->addActivation(*c.intro, 0, kIntroSeconds, sb::PostPlayback::Inactive);

    sb::GameObject* fly = w.createObject("flyTimeline");
    c.flyTimeline = fly->addComponent<sb::TimelinePlayer>();
    c.flyTimeline->setDuration(kTakeOffSeconds);
    c.flyTimeline->addActivation(*flyCamera, 0, kTakeOffViewSeconds, sb::PostPlayback::Inactive);
    return c;
}

// A label placed by anchor with its own alignment and colour.
UiNode text(const UiNode& parent, const char* name, std::string value, int size, UiAnchor anchor, glm::vec2 margin,
            float width, sb::UiAlignment alignment = sb::UiAlignment::Center, glm::vec4 colour = kWhite) {
    UiNode n = parent.label(name, std::move(value), UiText::Body, {anchor, margin}, width).textSize(size).colour(colour);
    n.get<sb::UiLabel>()->alignment = alignment;
    return n;
}

// A snack drawn from rounds: a golden bun with a crust and a shine.
void snackIcon(const UiNode& parent, const char* name, float size, sb::UiPlace place) {
    UiNode icon = parent.box(name, {size, size}, kSnackCrust, place, size / 2);
    icon.get<sb::UiSprite>()->raycastTarget = false;
    icon.box("Bun", {size * 0.82f, size * 0.82f}, kSnack, {}, size * 0.41f).get<sb::UiSprite>()->raycastTarget = false;
    icon.box("Shine", {size * 0.3f, size * 0.22f}, kSnackShine, {UiAnchor::TopLeft, {size * 0.2f, size * 0.2f}},
             size * 0.11f)
        .get<sb::UiSprite>()
        ->raycastTarget = false;
}


// A heart from two rounds and a square turned on its corner.
void heart(const UiNode& parent, sb::UiPlace place) {
    UiNode h = parent.box("Heart", {52, 48}, glm::vec4(0), place);
    noTouch(h);
    for (int side = -1; side <= 1; side += 2)
        noTouch(h.box(side < 0 ? "Left" : "Right", {28, 28}, kHeart, {UiAnchor::Center, {10.0f * float(side), 8}}, 14));
    UiNode tip = h.box("Tip", {27, 27}, kHeart, {UiAnchor::Center, {0, -3}});
    noTouch(tip);
    tip.object()->transform().setLocalEulerAngles({0, 0, 45});
}

struct Hud {
    sb::UiLabel *distance, *score, *best, *snacks, *cooldownText;
    sb::UiProgressBar *health, *flyTime;
    sb::UiButton* flyButton;
    sb::UiSprite* cooldown;
    sb::GameObject *pausePanel, *choicePanel, *tutorial, *joystick, *notice;
    sb::UiLabel* gadgetName;
    sb::UiProgressBar* gadgetTime;
    std::vector<sb::UiButton*> choices;
    sb::UiGrid* grid;
};

// Distance, score and best on one card at the top left; the numbers large.
void scoreCard(const UiNode& hud, Hud& h) {
    UiNode card = hud.box("ScoreCard", {470, 200}, kCard, {UiAnchor::TopLeft, {18, 18}}, 30);
    noTouch(card);
    struct Line {
        const char* caption;
        const char* name;
        const char* start;
        int size;
        float top;
        sb::UiLabel** out;
    };
    const Line lines[] = {{"DISTANCE", "Distance", "0.0 M", 50, 8, &h.distance},
                          {"SCORE", "Score", "2", 52, 70, &h.score},
                          {"BEST", "Best", "0", 36, 138, &h.best}};
    for (const Line& l : lines) {
        const float row = float(l.size) * 1.5f;
        text(card, (std::string(l.name) + "Caption").c_str(), l.caption, 26, UiAnchor::TopLeft,
             {22, l.top + (row - 39) / 2}, 150, sb::UiAlignment::Left, kCaption);
        *l.out = text(card, l.name, l.start, l.size, UiAnchor::TopRight, {22, l.top}, 290, sb::UiAlignment::Right)
                     .get<sb::UiLabel>();
    }
}

void snacksAndHealth(const UiNode& hud, Hud& h) {
    UiNode snacks = hud.box("Snacks", {250, 84}, kCard, {UiAnchor::TopLeft, {18, 232}}, 42);
    noTouch(snacks);
    snackIcon(snacks, "Icon", 62, {UiAnchor::Left, {12, 0}});
    h.snacks = text(snacks, "Count", "x0", 48, UiAnchor::Right, {20, 0}, 150, sb::UiAlignment::Left).get<sb::UiLabel>();

    // Health and the fly time at the top right, beside the pause button.
    UiNode health = hud.box("Health", {440, 74}, kCard, {UiAnchor::TopRight, {140, 18}}, 37);
    noTouch(health);
    heart(health, {UiAnchor::Left, {16, 0}});
    UiNode bar = health.bar("Bar", {UiAnchor::Right, {22, 0}}, UiTone::Positive).resize({340, 34});
    h.health = bar.get<sb::UiProgressBar>();

    // Shown while flying: how much of the flight is left. The run manager shows and
    // hides the bar's own object, so the bar carries its card (drawn below it) and
    // caption as children.
    UiNode flyBar = hud.bar("FlyTime", {UiAnchor::TopRight, {162, 120}}, UiTone::Secondary).resize({320, 28});
    UiNode fly = flyBar.box("Card", {440, 64}, kCard, {UiAnchor::Center, {-38, 0}}, 32);
    noTouch(fly);
    fly.get<sb::UiSprite>()->depth = -1;
    text(fly, "Caption", "FLY", 30, UiAnchor::Left, {18, 0}, 70, sb::UiAlignment::Left, kCaption);
    auto* flyTime = flyBar.get<sb::UiProgressBar>();
    flyTime->value = 1;
    flyTime->foreground->fillAmount = 1;
    flyBar.hide();
    h.flyTime = flyTime;
}

// The fly button at the bottom right, its cool-down overlay counting the seconds.
void flyButton(const UiNode& hud, sb::GameObject& manager, Hud& h) {
    UiNode button = hud.button("FlyButton", "FLY!", {UiAnchor::BottomRight, {28, 28}}, UiTone::Primary)
                        .resize({190, 190})
                        .corners(95)
                        .textSize(54)
                        .onClick(manager, "TriggerFlyMode");
    h.flyButton = button.get<sb::UiButton>();
    UiNode overlay = button.box("Cooldown", {190, 190}, kCooldown, {}, 95);
    noTouch(overlay);
    h.cooldown = overlay.get<sb::UiSprite>();
    h.cooldownText = text(overlay, "Seconds", "20", 72, UiAnchor::Center, {0, 0}, 170).get<sb::UiLabel>();
}

void pauseButtonAndPanel(const UiNode& hud, sb::GameObject& manager, Hud& h) {
    hud.button("PauseButton", "II", {UiAnchor::TopRight, {18, 18}}, UiTone::Secondary)
        .resize({104, 104})
        .corners(52)
        .textSize(50)
        .onClick(manager, "pausedGame");

    UiNode panel = hud.panel("PausePanel", {640, 460}, {}, 5);
    panel.label("Title", "PAUSED", UiText::Title, {UiAnchor::Top, {0, 30}}, 560).textSize(88);
    panel.button("ResumeButton", "RESUME", {UiAnchor::Center, {0, -34}}, UiTone::Positive)
        .resize({380, 96})
        .onClick(manager, "pausedGame");
    panel.button("MenuButton", "MAIN MENU", {UiAnchor::Bottom, {0, 40}}, UiTone::Danger)
        .resize({380, 96})
        .onClick(manager, "backtoMainMenu");
    panel.box("Shade", {8000, 8000}, kShade).get<sb::UiSprite>()->depth = -1;
    panel.hide();
    h.pausePanel = panel.object();
}

// Three gadget buttons on a grid; the HUD fills and shows them when a choice is offered.
void choicePanel(const UiNode& hud, Hud& h) {
    constexpr float kCell = 310;  // the longest gadget name, "Endless Rope", fits a button at 30
    UiNode panel = hud.panel("ChoicePanel", {1020, 420}, {}, 4);
    panel.label("Title", "PICK A GADGET!", UiText::Heading, {UiAnchor::Top, {0, 40}}, 900).textSize(60);
    UiNode grid = panel.box("Grid", {0, 0}, glm::vec4(0), {UiAnchor::Center, {-kCell, -40}});
    noTouch(grid);
    h.grid = grid.object()->addComponent<sb::UiGrid>();
    h.grid->cellWidth = kCell;
    h.grid->cellHeight = 150;
    for (int i = 0; i < 3; ++i) {
        std::string name = "Choice" + std::to_string(i);
        UiNode b = grid.button(name, "GADGET", {}, i == 1 ? UiTone::Secondary : UiTone::Primary)
                       .resize({290, 140})
                       .corners(36)
                       .textSize(30);
        b.object()->transform().setLocalPosition({kCell * float(i), 0, 0});
        auto* tag = b.object()->addComponent<ForTagoOnly>();
        // The tag's id is the offered gadget, set when the choice opens, so the press
        // passes it then.
        sb::Ref<ForTagoOnly> ref(tag);
        b.get<sb::UiButton>()->onClick.listen([ref] {
            if (ref) ref->ButtonChoice(ref->id);
        });
        b.hide();
        h.choices.push_back(b.get<sb::UiButton>());
    }
    panel.box("Shade", {8000, 8000}, kShade).get<sb::UiSprite>()->depth = -1;
    panel.hide();
    h.choicePanel = panel.object();
}

// A chevron from two bars at right angles, pointing along `angle` degrees
// (0 right, 90 up).
void chevron(const UiNode& parent, const char* name, glm::vec2 at, float angle, glm::vec4 colour) {
    UiNode c = parent.box(name, {0, 0}, glm::vec4(0), {UiAnchor::Center, at});
    noTouch(c);
    c.object()->transform().setLocalEulerAngles({0, 0, angle});
    for (int side = -1; side <= 1; side += 2) {
        UiNode bar = c.box(side < 0 ? "Upper" : "Lower", {70, 24}, colour, {}, 12);
        noTouch(bar);
        bar.object()->transform().setLocalPosition({-20, -20.0f * float(side), 0});
        bar.object()->transform().setLocalEulerAngles({0, 0, 45.0f * float(side)});
    }
}

// The character of the pictures: a round bunny face.
void bunny(const UiNode& parent, glm::vec2 at) {
    constexpr glm::vec4 fur{1, 1, 1, 1}, ear{1.0f, 0.72f, 0.78f, 1}, eye{0.13f, 0.17f, 0.36f, 1};
    UiNode b = parent.box("Bunny", {0, 0}, glm::vec4(0), {UiAnchor::Center, at});
    noTouch(b);
    for (int side = -1; side <= 1; side += 2) {
        UiNode e = b.box(side < 0 ? "EarLeft" : "EarRight", {40, 100}, fur, {UiAnchor::Center, {24.0f * float(side), 70}}, 20);
        noTouch(e);
        noTouch(e.box("Inner", {18, 70}, ear, {}, 9));
    }
    noTouch(b.box("Face", {120, 110}, fur, {}, 55));
    for (int side = -1; side <= 1; side += 2)
        noTouch(b.box(side < 0 ? "EyeLeft" : "EyeRight", {16, 22}, eye, {UiAnchor::Center, {22.0f * float(side), 10}}, 8));
    noTouch(b.box("Nose", {20, 14}, ear, {UiAnchor::Center, {0, -12}}, 7));
}

// What each page shows between its heading and its line.
void pagePicture(const UiNode& page, int index, const sb::UiTheme& theme) {
    UiNode art = page.box("Picture", {600, 180}, glm::vec4(0), {UiAnchor::Center, {0, -5}});
    noTouch(art);
    switch (index) {
        case 0:  // steer: left and right of the bunny
            bunny(art, {0, -30});
            chevron(art, "Left", {-190, 0}, 180, theme.primary);
            chevron(art, "Right", {190, 0}, 0, theme.primary);
            break;
        case 1:  // jump: up from the bunny
            bunny(art, {0, -40});
            chevron(art, "Up", {170, 30}, 90, theme.positive);
            chevron(art, "Up2", {170, -30}, 90, theme.positive);
            break;
        default: {  // snacks to take, an obstacle to dodge
            snackIcon(art, "Snack0", 80, {UiAnchor::Center, {-230, 0}});
            snackIcon(art, "Snack1", 80, {UiAnchor::Center, {-120, 0}});
            bunny(art, {20, -30});
            UiNode rock = art.box("Obstacle", {110, 110}, theme.danger, {UiAnchor::Center, {220, -20}}, 20);
            noTouch(rock);
            rock.label("Mark", "X", UiText::Title, {}, 100).textSize(80);
            break;
        }
    }
}

// The first run's tutorial: three pages on a strip behind a window, paged by the
// NEXT buttons and the numbered dots, closed by the LET'S GO button.
void tutorial(const sb::UiKit& kit, const UiNode& hud, sb::GameObject& manager, Hud& h) {
    constexpr float kPageWidth = 960, kPageHeight = 420;
    UiNode panel = hud.panel("TutorialPanel", {1040, 600}, {}, 6);
    UiNode window = panel.box("Pages", {kPageWidth, kPageHeight}, glm::vec4(0), {UiAnchor::Top, {0, 20}});
    window.get<sb::UiSprite>()->clipChildren = true;
    noTouch(window);
    UiNode strip = window.box("Strip", {0, 0}, glm::vec4(0));
    noTouch(strip);
    auto* pager = strip.object()->addComponent<sb::UiCenterOnChild>();
    pager->duration = 0.35f;

    struct Page {
        const char* heading;
        const char* line;
    };
    const Page pages[] = {{"STEER", "TILT THE PHONE OR PRESS THE ARROW KEYS"},
                          {"JUMP", "SWIPE UP OR PRESS SPACE"},
                          {"SNACKS!", "COLLECT SNACKS, DODGE THE OBSTACLES"}};
    std::vector<sb::GameObject*> pageObjects;
    for (int i = 0; i < 3; ++i) {
        UiNode page = strip.box("Page" + std::to_string(i), {kPageWidth, kPageHeight}, glm::vec4(0));
        noTouch(page);
        page.object()->transform().setLocalPosition({kPageWidth * float(i), 0, 0});
        page.label("Heading", pages[i].heading, UiText::Title, {UiAnchor::Top, {0, 0}}, 900).textSize(84);
        page.label("Line", pages[i].line, UiText::Heading, {UiAnchor::Bottom, {0, 20}}, 940).textSize(38);
        pagePicture(kit.node(*page.object()), i, kit.theme());
        pageObjects.push_back(page.object());
    }
    for (int i = 0; i < 3; ++i) {
        panel.button("Dot" + std::to_string(i), std::to_string(i + 1), {UiAnchor::Bottom, {-300.0f + 80.0f * float(i), 40}},
                     UiTone::Secondary)
            .resize({64, 64})
            .corners(32)
            .textSize(32)
            .onClick(*strip.object(), "CenterOn", pageObjects[i]);
        if (i < 2)
            kit.node(*pageObjects[i])
                .button("NextButton", "NEXT", {UiAnchor::Right, {10, -5}}, UiTone::Secondary)
                .resize({190, 80})
                .onClick(*strip.object(), "CenterOn", pageObjects[i + 1]);
    }
    panel.button("CloseButton", "LET'S GO!", {UiAnchor::BottomRight, {40, 24}}, UiTone::Positive)
        .resize({340, 96})
        .onClick(manager, "TutorialClose");
    panel.box("Shade", {8000, 8000}, kShade).get<sb::UiSprite>()->depth = -1;
    h.tutorial = panel.object();
}

// The gadget notice: it pops in when a gadget is taken, shows the gadget's line for
// a few seconds and shrinks away. The controller plays the animator's
// "powerUpNotif" state, whose entry starts the clip of the same name.
sb::GameObject* gadgetNotice(const UiNode& hud) {
    constexpr float kShown = 2.6f, kGone = 2.9f;
    // Between the snack card and the right edge, below the score and health cards:
    // the longest line, at 25, fits.
    UiNode notice = hud.box("GadgetNotice", {740, 100}, kCard, {UiAnchor::Top, {0, 232}}, 34);
    noTouch(notice);
    text(notice, "Title", "NEW GADGET!", 28, UiAnchor::Top, {0, 6}, 700, sb::UiAlignment::Center, kCaption);
    text(notice, "Description", "", 25, UiAnchor::Bottom, {0, 12}, 720);
    sb::GameObject* o = notice.object();
    o->transform().setLocalScale(glm::vec3(0, 0, 1));
    auto* player = o->addComponent<sb::AnimationPlayer>();
    const std::vector<sb::Keyframe> pop{{0, 0}, {0.18f, 1.12f}, {0.3f, 1}, {kShown, 1}, {kGone, 0}};
    player->addClip(sb::AnimationClip{
        ToolsAndPoweup::kNoticeState, 3, false, {curve("", "localScale.x", pop), curve("", "localScale.y", pop)}, {}});
    auto controller = std::make_shared<sb::AnimatorController>();
    sb::AnimatorLayer base;
    base.name = "Base";
    base.states.push_back(sb::AnimatorState{"Hidden", 1, true, 1, {}});
    base.states.push_back(sb::AnimatorState{
        ToolsAndPoweup::kNoticeState, 3, false, 1, {sb::AnimationEvent{0, "Play", sb::CallArgument{std::string(ToolsAndPoweup::kNoticeState)}}}});
    controller->layers.push_back(base);
    o->addComponent<sb::Animator>()->setController(controller);
    return o;
}

// The card of the acting gadget under the snack count: its name and the time left. Shown by the
// gadget controller while a timed gadget acts, popping in each time.
void gadgetTimer(const UiNode& hud, Hud& h) {
    UiNode card = hud.box("GadgetTimer", {440, 76}, kCard, {UiAnchor::TopLeft, {18, 344}}, 30);
    noTouch(card);
    h.gadgetName = text(card, "Name", "", 26, UiAnchor::Left, {18, 0}, 180, sb::UiAlignment::Left, kCaption).get<sb::UiLabel>();
    UiNode bar = card.bar("Bar", {UiAnchor::Right, {18, 0}}, UiTone::Primary).resize({220, 30});
    h.gadgetTime = bar.get<sb::UiProgressBar>();
    auto* pop = card.object()->addComponent<sb::UiTweenScale>();
    pop->from = glm::vec3(0.6f, 0.6f, 1);
    pop->to = glm::vec3(1);
    pop->duration = 0.3f;
    pop->ease = sb::Ease::OutBack;
    pop->ignoreTimeScale = false;
    card.object()->addComponent<ResetTweener>();
    card.hide();
}

// The stick for flying: hidden until a flight shows it.
void flyStick(const UiNode& hud, Hud& h) {
    UiNode base = hud.box("Joystick", {230, 230}, {1, 1, 1, 0.35f}, {UiAnchor::BottomLeft, {40, 40}}, 115);
    UiNode knob = base.box("Knob", {110, 110}, {1, 1, 1, 0.85f}, {}, 55);
    noTouch(knob);
    auto* stick = base.object()->addComponent<UIJoyStick>();
    stick->target = knob.object();
    stick->clampRadius = 70;
    base.hide();
    h.joystick = base.object();
}

Hud hud(const sb::UiKit& kit, const UiNode& canvas, sb::GameObject& manager) {
    Hud h{};
    scoreCard(canvas, h);
    snacksAndHealth(canvas, h);
    flyButton(canvas, manager, h);
    h.notice = gadgetNotice(canvas);
    gadgetTimer(canvas, h);
    flyStick(canvas, h);
    pauseButtonAndPanel(canvas, manager, h);
    choicePanel(canvas, h);
    tutorial(kit, canvas, manager, h);
    return h;
}

}  // namespace

sb::Result<PlayerSelectionDetail> startRunLoadout(std::string_view era, std::string_view character,
                                                  std::string_view gadgets) {
    auto whole = [](std::string_view text, int lo, int hi) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return std::nullopt;
        return v;
    };
    PlayerSelectionDetail d;
    auto area = whole(era, 0, kAreaCount - 1);
    if (!area) return sb::Error{"--era takes 0 (Prehistoric), 1 (Future) or 2 (Now), not \"" + std::string(era) + "\""};
    auto who = whole(character, 0, kCharacterCount - 1);
    if (!who)
        return sb::Error{"--character takes 0 to 5 (Takumo, Koruma, Merisa, Bronto, Fizzel, Pirika), not \"" +
                         std::string(character) + "\""};
    d.selectionArea = *area;
    d.character_Id = *who;
    for (size_t at = 0; !gadgets.empty() && at <= gadgets.size();) {
        const size_t comma = std::min(gadgets.find(',', at), gadgets.size());
        const std::string_view item = gadgets.substr(at, comma - at);
        auto tool = whole(item, 1, kGadgetCount);
        if (!tool)
            return sb::Error{"--gadgets takes up to three gadget numbers 1 to 26 separated by commas, not \"" +
                             std::string(item) + "\""};
        for (int chosen : d.selection_tools)
            if (chosen == *tool) return sb::Error{"--gadgets names gadget " + std::to_string(*tool) + " twice"};
        d.selection_tools.push_back(*tool);
        d.selectionTools_specials.push_back(false);
        at = comma + 1;
    }
    if (d.selection_tools.size() > 3) return sb::Error{"--gadgets takes at most three gadgets"};
    return d;
}

void buildRunScene(sb::World& w, const GameContext& context) {
    // The character runs, jumps and touches the track, snacks and obstacles through
    // the physics; it stays with the World once a run has needed it. Obstacle
    // fragments tumble on the track and each other but pass through the character:
    // a chunk of a broken obstacle must not shove it off its line.
    sb::PhysicsWorld& physics = w.ensureSubsystem<sb::PhysicsWorld>();
    physics.setLayerCollision(kCharacterLayer, kFragmentLayer, false);
    // Materials and meshes of the content are named from the data folder
    // ("Materials/Pre/Ground", "Meshes/...").
    sb::RenderResources& resources = sb::renderResources(w);
    resources.setRoot(context.dataFolder);
    // The bending shader the run switches its materials to: the drawing code knows it
    // by name; registered here when the data folder has no file for it.
    if (!resources.findShader(NewGameManager::kCurveShader))
        resources.addShader(std::make_shared<sb::Shader>(
            NewGameManager::kCurveShader,
            std::map<std::string, float, std::less<>>{{NewGameManager::kCurveZ, 0.0f}, {NewGameManager::kCurveX, 0.0f}}));
    sb::GameObject* light = object(w, "Directional Light", {0, 10, 0}, {50, -30, 0});
    auto* sun = light->addComponent<sb::Light>();
    sun->setColor({1.0f, 0.97f, 0.90f, 1});
    sun->setIntensity(1.0f);

    eraLook(w, storedEra(w));
    Cameras c = cameras(w);

    sb::GameObject* managerObject = w.createObject("GameManager");
    auto* manager = managerObject->addComponent<NewGameManager>();
    auto* ui = managerObject->addComponent<UIManagerGame>();
    auto* tools = managerObject->addComponent<ToolsAndPoweup>();

    sb::UiTheme theme;
    sb::UiKit kit(w, theme);
    UiNode canvas = kit.canvas("Hud");
    Hud h = hud(kit, canvas, *managerObject);

    // The intro controller switches the intro camera off and starts the run.
    // Upward swipes make the character jump.
    w.createObject("SwipeDetector")->addComponent<SwipeDetector>();

    auto* intro = w.createObject("TimelinerController")->addComponent<TimelinerController>();
    intro->cameraIntro = c.intro;

    // The fade above everything, clear until a clip plays.
    sb::AnimationPlayer* fade = buildScreenFade(kit, 1.2f, 1.0f);

    manager->movingSpeed = kMovingSpeed;
    manager->maxSpeed = kMaxSpeed;
    manager->multiplierSpeedPlatform = kAcceleration;
    manager->maxSpawnPlatform = kPiecesAtStart;
    manager->buttonFly = h.flyButton;
    manager->timerFlySlider = h.flyTime;
    manager->textCooldown = h.cooldownText;
    manager->gmbarCooldown = h.cooldown;
    manager->cam = c.cam;
    manager->cameraFlymode = c.flyMode;
    manager->parentFlyCamera = c.parentFly;
    manager->flyTimeline = c.flyTimeline;
    manager->timeLineStart = c.introTimeline;
    manager->fadeFlyAnimation = fade;
    manager->joystick = h.joystick;
    manager->pausePanel = h.pausePanel;

    ui->toolsController = tools;
    ui->_healtpoint = h.health;
    ui->coinUi = h.snacks;
    ui->distancePlayer = h.distance;
    ui->totalScore = h.score;
    ui->highScore = h.best;
    ui->panelToolsSelection = h.choicePanel;
    for (sb::UiButton* b : h.choices) ui->buttonChoices.emplace_back(b);
    ui->grid = h.grid;
    ui->panelTutorial = h.tutorial;

    tools->notifPowerUp = h.notice;
    tools->timerSpriteTool = h.gadgetTime;
    tools->timerName = h.gadgetName;
    // The touch magnet's ray meets snacks and what stands in front of them, not the
    // ground, the pieces' end triggers or the character.
    manager->maskFortools = static_cast<int>((1u << kSnackLayer) | (1u << kObstacleLayer));
    w.createObject("ToolsSpawner")->addComponent<ToolsSpawner>();
}

}  // namespace game
