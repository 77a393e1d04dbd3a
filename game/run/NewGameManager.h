#pragma once
// The run manager: one per run scene, on the object that also carries the run HUD
// (UIManagerGame) and the gadget controller (ToolsAndPoweup). It reads the loadout
// the menu stored, builds the run (character, running effect, bendable materials,
// era, first pieces of track), owns the run state and the world's speed, counts
// distance and snacks, streams the track and re-bends the world per piece, and
// hands the result to the result screen when health is gone.
//
// The character stays near the origin: the pieces move towards it at movingSpeed,
// which they read from `instance` every frame, as do the character and the pieces
// for currentState and onFlyMode.
//
// Lifecycle: awake is the wake-up (hub check, loadout, Intro); start launches the
// start sequence, a routine that awaits each hub instantiation in turn while the
// intro plays; update is the per-frame loop. Bus handlers are added in onEnable and
// removed in onDisable. `instance` is a weak reference: it empties itself when the
// run scene's objects are destroyed, which is the hub's reset.
//
// Scene values (movingSpeed, maxSpeed, maxSpawnPlatform, multiplierSpeedPlatform)
// and the scene object references are reflected fields set by the scene builder.
// Fly mode: the fly button (shown only with HeliCap) rests 20 s of unpaused running
// at the start and after each landing; a flight is a take-off sequence (timeline,
// fade, lift), the fly timer, and a landing sequence (fade, back to the ground).
// Gadgets ("EVENT_TOOLS" from the gadget controller): the speed gadgets save the
// speed and change it, their None puts back 1.25 x the saved speed; EndlessRope and
// LongReach switch on the touch magnet (holding the pointer on a snack pulls it
// in), BlastTube the touch rocket (a tap fires a wind projectile, at most one per
// 0.7 s, and the world's distance stands still until the next one may fly);
// GrabSack hands out bonus snack points, CallLedger turns near obstacles into snacks.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/anim/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "game/data/GameEnums.h"
#include "game/data/PlayerSelectionDetail.h"
#include "game/data/ResultDataGame.h"
#include "game/data/SunbunItem.h"

namespace game {

class PlayerMove;
class ToolsAndPoweup;
class UIManagerGame;

class NewGameManager : public sb::Component {
    SB_COMPONENT(NewGameManager)
public:
    static void describe(sb::TypeBuilder<NewGameManager>& t) {
        t.field("movingSpeed", &NewGameManager::movingSpeed)
            .field("maxSpeed", &NewGameManager::maxSpeed)
            .field("multiplierSpeedPlatform", &NewGameManager::multiplierSpeedPlatform)
            .field("maxSpawnPlatform", &NewGameManager::maxSpawnPlatform)
            .field("buttonFly", &NewGameManager::buttonFly)
            .field("timerFlySlider", &NewGameManager::timerFlySlider)
            .field("cam", &NewGameManager::cam)
            .field("cameraFlymode", &NewGameManager::cameraFlymode)
            .field("parentFlyCamera", &NewGameManager::parentFlyCamera)
            .field("flyTimeline", &NewGameManager::flyTimeline)
            .field("timeLineStart", &NewGameManager::timeLineStart)
            .field("fadeFlyAnimation", &NewGameManager::fadeFlyAnimation)
            .field("joystick", &NewGameManager::joystick)
            .field("pausePanel", &NewGameManager::pausePanel)
            .field("textCooldown", &NewGameManager::textCooldown)
            .field("gmbarCooldown", &NewGameManager::gmbarCooldown);
        t.operation("pausedGame", &NewGameManager::pausedGame)
            .operation("backtoMainMenu", &NewGameManager::backtoMainMenu)
            .operation("TriggerFlyMode", &NewGameManager::TriggerFlyMode);
    }

    // Content keys of the era pieces by area index, and the character key's pattern.
    static constexpr const char* kAreaKeys[kAreaCount] = {"PreHistoricalArea", "FutureArea", "NowEra"};
    static constexpr const char* kCurveShader = "Bendo/CurveShader";
    static constexpr const char* kCurveZ = "_Curve_Z";
    static constexpr const char* kCurveX = "_Curve_X";
    static constexpr float kCurveZRange = 0.0012f;  // new bends are drawn from [-range, range]
    static constexpr float kCurveXRange = 0.0007f;
    static constexpr double kBendSeconds = 15.0;    // a bend glides to its new amounts this long
    static constexpr float kDistanceSpeedOffset = 7.0f;  // distance grows by (speed - 7) per second
    static constexpr float kFlyCameraRise = 26.0f;  // the main rig's lift in fly mode

    inline static sb::Ref<NewGameManager> instance;  // the manager of the loaded run scene

    // --- run state ---
    MainGameState currentState = MainGameState::Intro;
    MainGameState tempState = MainGameState::Intro;  // the state before the pause button
    bool paused = false;                              // the pause button's toggle
    bool onPause = true;                              // world stopped: the per-frame work is skipped
    bool onFlyMode = false;                           // flight requested and not yet ended
    bool onStartingPoint = true;                      // the bending shader is still to be applied

    // --- speed and counters ---
    float movingSpeed = 14;                 // scene setting: world speed towards the character
    float maxSpeed = 30;                    // scene setting: acceleration stops above this
    float multiplierSpeedPlatform = 0.1f;   // acceleration, units per second squared
    float lastSpeed = 0;                    // speed saved while stopped or boosted; 0: nothing saved
    float distancePlayer = 0;               // the run's distance, shown in metres
    int p_coins = 1;                        // snack points (starts at 1, not 0)
    int p_GoldCoins = 0;                    // golden snacks collected
    int usedGadget = 0;                     // gadget notifications received

    // --- track ---
    int maxSpawnPlatform = 5;               // scene setting: pieces laid at start
    std::string areaName;                   // content key of the era's piece; empty for an unknown area
    sb::Ref<sb::GameObject> lastPosition;   // the last piece laid
    float lastBondSize = 0;                 // its length along z; 0 before the first piece
    int touchDestroy = 0;                   // pieces laid since the last pickup chance (1, 2, 3 -> 0)
    std::vector<std::shared_ptr<sb::Material>> changeForPlay;  // the materials that bend

    // --- loadout, character, result ---
    PlayerSelectionDetail selectionDetail;  // from "GameStartData"
    sb::Ref<sb::GameObject> character;      // the character's root object, once created
    sb::Ref<PlayerMove> player;             // its controller
    sb::Ref<sb::GameObject> runEffect;      // the running effect under it
    ResultDataGame finalData;               // the run's result, filled at its end
    sb::Ref<UIManagerGame> uimanager;       // the HUD on this object
    sb::Ref<ToolsAndPoweup> toolScripts;    // the gadget controller on this object

    // --- fly mode ---
    sb::Ref<sb::UiButton> buttonFly;            // shown only with HeliCap unlocked
    sb::Ref<sb::UiProgressBar> timerFlySlider;  // remaining fly time
    float timerFly = 0, totalTimeFly = 0;       // 25 s with the special HeliCap, else 30 s
    float cooldown = 20;                        // seconds until the fly button works
    sb::Ref<sb::UiLabel> textCooldown;
    sb::Ref<sb::UiSprite> gmbarCooldown;
    float defaulyLocalYBeforeFly = 0;
    sb::Ref<sb::GameObject> joystick;           // steering stick, shown while flying

    // --- cameras, timelines, panels (set in the scene) ---
    sb::Ref<sb::VirtualCamera> cam;             // main rig
    sb::Ref<sb::VirtualCamera> cameraFlymode;   // fly-mode rig; follows the character
    sb::Ref<sb::GameObject> parentFlyCamera;    // take-off rig
    sb::Ref<sb::GameObject> flyCamera;          // its first child, taken at wake-up
    sb::Ref<sb::TimelinePlayer> flyTimeline;    // take-off sequence
    sb::Ref<sb::TimelinePlayer> timeLineStart;  // intro sequence
    sb::Ref<sb::AnimationPlayer> fadeFlyAnimation;  // "FadeIn" / "Fadeout"
    sb::Ref<sb::GameObject> pausePanel;
    sb::Ref<sb::Camera> camera;                 // the main camera (touch rays)
    glm::vec3 camDefaultPos{0.0f};              // cam's local position at wake-up

    // --- gadget touch modes ---
    static constexpr const char* kProjectileKey = "WindBazookaProjectile";
    static constexpr float kTouchRayLength = 100;   // the touch magnet reaches this far
    static constexpr float kRelaunchSeconds = 0.7f;  // one wind projectile per this long
    int maskFortools = 0;                 // scene setting: layers the touch magnet's ray hits
    bool touchMagnet = false;             // EndlessRope, LongReach: a held pointer pulls snacks
    bool touchRocketDestroy = false;      // BlastTube: a tap fires a wind projectile
    bool rocketOnlaunch = false;          // a projectile flew; the relaunch timer runs
    float timers = 0;                     // relaunch time left

    // --- operations ---
    // Stores the state, then applies its entry effects.
    void SetCurrentStateMainGame(MainGameState state);
    // "MG_CHANGEGAMESTATE".
    void ChangeStateByEvent(const void* sender, const MainGameState& data);
    // The pause button: nothing in Intro; otherwise Pause, or back to the state before it.
    void pausedGame();
    // The pause panel's menu button: fade, 1.5 s, "MainMenu". Nothing of the run is kept.
    void backtoMainMenu();
    // The fly button: starts the take-off in GameStart, Pause or GameEnd; nothing otherwise.
    void TriggerFlyMode();
    // Ends a flight (the fly time is used up); nothing while a landing is under way.
    void StartToDownFromFly();
    // "MG_DESTROYANDSPAWN": lays the next piece, maybe a pickup on it, and a new bend.
    void DestroyAndSpawn(const void* sender);
    // Where the next piece goes: lastBondSize beyond the last piece, or the origin.
    glm::vec3 GetPositions() const;
    // "TRIGGER_COIN": counts the snack and shows the new score.
    void CoinTriggerPlayer(const void* sender, const SunbunItem& data);
    // 17 x distance + 2 x snacks in single precision, rounded half to even.
    static float UpdateTotalScore(float distance, int snacks);
    // The era's best score on the HUD; 0 outside areas 0..2.
    void displayHighScore(int area);
    // "EVENT_TOOLS": counts every notification (the closing None included), then
    // the gadget's effect on speed, touch modes and snacks.
    void ToolsEventTrigger(const void* sender, const ListToolsEnum& data);
    // Fires one wind projectile from the character's bazookaSpawner (asynchronous).
    void SpawnParticleBazooka();
    // "TUTORIAL_OPEN": plays the intro.
    void TutorialOpen(const void* sender);
    // Entry into GameEnd: stores the result under "ResultGame", fades, loads "Results".
    void StartCalculation();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    sb::Routine startSequence();
    sb::Routine streamPiece();
    sb::Routine leaveToMenu();
    sb::Routine handOverResult();
    sb::Routine slowDownCall();
    sb::Routine takeOff();
    sb::Routine land();
    void updateFlyCooldown(float dt);  // per unpaused frame
    void updateTouchMagnet();          // per unpaused frame
    // Per unpaused frame; true while the relaunch timer runs (the frame's rest is skipped).
    bool updateTouchRocket(float dt);
    void updateFlyTimer(float dt);     // per unpaused frame in FlyMode
    // Instantiates areaName and places the piece; null when it failed (logged).
    // The piece's completion reads lastPosition / lastBondSize as they are then.
    sb::Async<sb::GameObject*> instantiateArea();
    // Positions a new piece after the last one and makes it the last one.
    void placePiece(sb::GameObject& piece);
    // Shows the starting-point marker that fits the era and the character.
    void markStartingPoint(sb::GameObject& firstPiece);
    // Draws the next bend and glides every bendable material to it.
    void startNewBend();
    void setCurve(const char* parameter, float value);
    // Switches every bendable material to the bending shader.
    void applyCurveShader();
    void updateHudLabels();

    bool m_firstUnpausedFrame = true;  // the once-per-run delayed call is still to be asked for
    bool m_awake = false;              // the wake-up ran to its end (a hub was there)
};

}  // namespace game
