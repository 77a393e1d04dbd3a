/*
 * Runs one play session from loadout to result. Wake-up reads the hub and the stored loadout, a
 * start routine builds the character, the materials and the first track pieces, and the per-frame
 * update then advances speed, distance, score and gadget touches while onPause is off. State
 * changes mostly travel over the notification bus: the manager posts them and applies them through
 * its own observer, so it must be enabled for a flight or a landing to take effect. States and
 * gadgets share movingSpeed and lastSpeed, and the end of the run stores the result before the
 * next scene loads.
 */
#include "game/run/NewGameManager.h"

#include <any>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderResources.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/core/SoundManager.h"
#include "game/data/JsonFields.h"
#include "game/data/SettingsKeys.h"
#include "game/run/HudText.h"
#include "game/run/UIManagerGame.h"
#include "game/world/PlatformMoving.h"
#include "game/world/PlayerMove.h"
#include "game/world/ToolsAndPoweup.h"

namespace game {

namespace {

constexpr std::string_view kCharacterNames[kCharacterCount] = {"Takumo", "Koruma", "Merisa",
                                                               "Bronto", "Fizzel", "Pirika"};
constexpr double kMenuFadeSeconds = 1.5;     // the fade before "MainMenu" or "Results" loads
constexpr double kSlowDownCallSeconds = 6.0;
constexpr double kTakeOffCameraSeconds = 4.5;  // the take-off timeline plays before the fade
constexpr double kFlyFadeSeconds = 1.5;        // each half of a fly fade
constexpr float kFlyCooldownSeconds = 20.0f;   // the fly button rests this long after a landing

// The hub's best score of an area (0..2); none for another area or no records.
std::optional<std::int32_t> storedBestScore(int area) {
    if (!_Assetbundle::Instance || !_Assetbundle::Instance->playerData.AchivementUser) return std::nullopt;
    const auto& records = *_Assetbundle::Instance->playerData.AchivementUser;
    // The area ids map to Pre, Future, Now in this order. displayHighScore() repeats the mapping,
    // so both must change together.
    if (area == 0) return records.highestScorePre;
    if (area == 1) return records.highestScoreFuture;
    if (area == 2) return records.highestScoreNow;
    return std::nullopt;
}

// The ListCharacterEnum name of a character id; empty outside the enumeration.
std::string_view characterName(int id) {
    // An empty name makes startSequence() ask for the bare key "PLY_".
    return id >= 0 && id < kCharacterCount ? kCharacterNames[id] : std::string_view();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Wake-up and start

void NewGameManager::awake() {
    // Without a hub the method ends before m_awake is set, and start() then launches nothing.
    if (!_Assetbundle::RequireHub(world())) return;
    _Assetbundle& hub = *_Assetbundle::Instance;
    // The first manager to wake keeps the instance; a later one does not replace it.
    if (!instance) instance = this;

    if (parentFlyCamera && parentFlyCamera->childCount() > 0) flyCamera = parentFlyCamera->child(0);

    // HeliCap (gadget 8) decides whether this player can fly at all.
    const auto& tools = hub.playerData.UserTools;
    // The list is indexed by gadget id minus one, as ids start at 1: HeliCap (8) sits at index 7,
    // so the list needs at least 8 entries. A shorter or absent list counts as locked.
    const PlayerData::ToolsUnlock* heliCap =
        tools && tools->size() >= static_cast<size_t>(ListToolsEnum::HeliCap)
            ? &(*tools)[static_cast<size_t>(ListToolsEnum::HeliCap) - 1]
            : nullptr;
    const bool canFly = heliCap && heliCap->Unlocked;
    if (buttonFly) buttonFly->gameObject().setActive(canFly);
    // Sets the full flight time and the remaining time to the same value; updateFlyTimer() divides
    // one by the other for the slider. TypeTool 1 gives 25 s, any other 30 s.
    if (canFly) timerFly = totalTimeFly = heliCap->TypeTool == 1 ? 25.0f : 30.0f;

    const std::string loadout =
        world().hasSettings() ? world().settings().getString(SettingsKeys::GameStartData) : std::string();
    if (loadout.empty()) {
        sb::Log::warning("GameStartData holds no loadout: the run starts with character 0 in area 0 and no gadgets");
    } else if (auto parsed = fromJson<PlayerSelectionDetail>(loadout, SettingsKeys::GameStartData)) {
        selectionDetail = std::move(parsed.value());
    } else {
        sb::Log::warning(parsed.error().message +
                         "; the run starts with character 0 in area 0 and no gadgets (store the menu's loadout first)");
    }

    paused = false;
    // Set directly as well as posted, so the state holds whether or not this manager's own
    // observer is registered yet.
    currentState = MainGameState::Intro;
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::Intro);

    // A returning player goes straight to the intro; a first run waits for the tutorial.
    if (world().hasSettings() && world().settings().getInt(SettingsKeys::TutorialOpen) == 1 && timeLineStart)
        timeLineStart->play();

    // Keeps update() idle until a GameStart or FlyMode state clears it.
    onPause = true;
    toolScripts = getComponent<ToolsAndPoweup>();
    uimanager = getComponent<UIManagerGame>();
    // The snack count starts at 1, so the score at distance 0 is already 17 * 0 + 2 * 1 = 2.
    p_coins = 1;
    p_GoldCoins = 0;
    usedGadget = 0;
    camera = sb::Camera::main(world());
    onStartingPoint = true;
    // The camera's resting position: FlyMode raises the camera from it and land() returns to it.
    if (cam) camDefaultPos = cam->transform().localPosition();
    if (cameraFlymode) cameraFlymode->gameObject().setActive(false);
    m_awake = true;
}

void NewGameManager::start() {
    if (m_awake) startRoutine(startSequence());
}

// Builds the run in dependency order: the character first, because the effect hangs on it, then
// the materials, then the track pieces. A failed step ends the routine and leaves out all that
// follows it. The intro keeps playing during the waits, so the run may start before this is done.
sb::Routine NewGameManager::startSequence() {
    if (toolScripts) toolScripts->UpdateToolsData(selectionDetail);

    const int id = selectionDetail.character_Id;
    const std::string key = "PLY_" + std::string(characterName(id));
    sb::Log::info("CHARACTER = " + key);
    if (!_Assetbundle::Instance) co_return;
    const sb::Async<sb::GameObject*> made = _Assetbundle::Instance->Instantiate(key);
    const sb::Result<sb::GameObject*> created = co_await made;
    if (!created || !created.value()) {
        sb::Log::error("NewGameManager: the character \"" + key + "\" could not be created (" +
                       (created ? std::string("no object") : created.error().message) + "); the run stops here");
        co_return;
    }
    character = created.value();

    // UserCharacter is indexed by the character id. An absent list or an id past its end gives a
    // health of 0.
    const auto& characters = _Assetbundle::Instance->playerData.UserCharacter;
    const float health = characters && id >= 0 && static_cast<size_t>(id) < characters->size()
                             ? (*characters)[static_cast<size_t>(id)].HealthPoint
                             : 0.0f;

    const sb::Async<sb::GameObject*> effectMade = _Assetbundle::Instance->Instantiate("e_Run", character->transform());
    const sb::Result<sb::GameObject*> effect = co_await effectMade;
    // The character is tested again because it may have gone while the effect was being created.
    if (!effect || !effect.value() || !character) {
        sb::Log::error("NewGameManager: the running effect \"e_Run\" could not be created (" +
                       (effect ? std::string("no object") : effect.error().message) + "); the run stops here");
        co_return;
    }
    runEffect = effect.value();

    character->sendMessage("UpdateHealthPoint", CharacterHP{health, health});
    if (cameraFlymode) cameraFlymode->setFollow(&character->transform());
    // Kept for SpawnParticleBazooka(), which takes the projectile's starting place from it.
    player = character->getComponent<PlayerMove>();
    character->sendMessage("SetRunEffect", runEffect.get());

    // Every material of the world lives in "Materials": flat until the run starts.
    changeForPlay.clear();
    // The list is what applyCurveShader() and setCurve() work on. Both curve values are zeroed on
    // each material so that all start equal, which startNewBend() relies on when it reads the
    // first one.
    for (auto& material : sb::renderResources(world()).loadAllMaterials("Materials")) {
        material->setFloat(kCurveZ, 0);
        material->setFloat(kCurveX, 0);
        changeForPlay.push_back(material);
    }
    // Content slower than the intro: the run began before the materials were here.
    if (!onStartingPoint) applyCurveShader();

    const int area = selectionDetail.selectionArea;
    // An area id out of range leaves an empty key, and instantiateArea() will ask the hub for
    // that.
    areaName = area >= 0 && area < kAreaCount ? kAreaKeys[area] : "";
    displayHighScore(area);
    // The tracks are numbered one above the areas: area 0 asks for BGM 1.
    if (SoundManager::Instance) SoundManager::Instance->StartBGM(area + 1);

    // Each piece is awaited before the next is requested, because its position depends on the
    // place and length of the one before. Requested together, they could arrive in any order and
    // would have no fixed neighbour to line up with.
    for (int i = 0; i < maxSpawnPlatform; ++i) {
        sb::Log::info("AREA NAME = " + areaName);
        const sb::Async<sb::GameObject*> laid = instantiateArea();
        const sb::Result<sb::GameObject*> piece = co_await laid;
        if (!piece) co_return;
        sb::Log::info("LAST BOUND SIZE = " + hud::plainNumber(lastBondSize));
        if (i == 0) markStartingPoint(*piece.value());
    }
}

// ---------------------------------------------------------------------------------
// Track laying and the bend

glm::vec3 NewGameManager::GetPositions() const {
    // The next piece goes one piece length further along z: after a piece at z = 40 that is 20
    // long, it lands at z = 60. With no length measured yet, or with the last piece gone, it goes
    // to the origin, which is how the first piece gets its place.
    if (lastBondSize != 0 && lastPosition) return lastPosition->transform().position() + glm::vec3(0, 0, lastBondSize);
    return glm::vec3(0.0f);
}

// Asks the hub for one piece of the current area and returns an async of its own, which completes
// after the piece has been placed. A caller that awaits it can therefore read the updated
// lastPosition and lastBondSize.
sb::Async<sb::GameObject*> NewGameManager::instantiateArea() {
    // An async that has already failed lets callers handle a lost hub like any other failed
    // creation.
    if (!_Assetbundle::Instance) return sb::Async<sb::GameObject*>::ready(sb::Error{"no hub"});
    sb::AsyncSource<sb::GameObject*> placed;
    const std::string key = areaName;
    // Creation may finish after the manager is gone, so the callback holds a reference it can test
    // instead of a bare this.
    sb::Ref<NewGameManager> self(this);
    _Assetbundle::Instance->Instantiate(key).then([self, key, placed](const sb::Result<sb::GameObject*>& r) mutable {
        if (!r || !r.value()) {
            sb::Log::error("NewGameManager: the area \"" + key + "\" could not be created (" +
                           (r ? std::string("no object") : r.error().message) + ")");
            // Both branches must complete the source, or the routine awaiting the piece would not
            // resume.
            placed.complete(sb::Error{"the area could not be created"});
            return;
        }
        // Placing comes before completing: the waiting routine may request the next piece at once,
        // and that one measures from this.
        if (self) self->placePiece(*r.value());
        placed.complete(r);
    });
    return placed.async();
}

void NewGameManager::placePiece(sb::GameObject& piece) {
    // The position must be computed before lastPosition is changed, or the piece would be offset
    // from itself.
    piece.transform().setPosition(GetPositions());
    lastPosition = &piece;
    sb::MeshRenderer* length = piece.childCount() > 0 ? piece.child(0)->getComponent<sb::MeshRenderer>() : nullptr;
    // Without a renderer the earlier length stays in force for the next piece.
    if (!length) {
        sb::Log::error("NewGameManager: the piece \"" + piece.name() +
                       "\" has no renderer on its first child to measure its length; give its first child the ground's "
                       "MeshRenderer");
        return;
    }
    // The z size of the first child's bounds is the piece's length, so that child has to span the
    // whole ground.
    lastBondSize = length->bounds().size().z;
}

// Shows one of the start markers held by the first piece. The markers belong to its
// PlatformMoving, and a missing one is logged without stopping the run.
void NewGameManager::markStartingPoint(sb::GameObject& firstPiece) {
    auto* mover = firstPiece.getComponent<PlatformMoving>();
    if (!mover) {
        sb::Log::error("NewGameManager: the piece \"" + firstPiece.name() + "\" has no PlatformMoving for its start marker");
        return;
    }
    // Marker 1 is for characters 0 and 1 (Takumo and Koruma) in the third area; every other
    // pairing uses marker 0.
    const bool second =
        areaName == kAreaKeys[2] && (selectionDetail.character_Id == 0 || selectionDetail.character_Id == 1);
    const size_t index = second ? 1 : 0;
    if (index >= mover->startingPoint.size() || !mover->startingPoint[index]) {
        sb::Log::error("NewGameManager: the piece \"" + firstPiece.name() + "\" has no starting point " +
                       std::to_string(index));
        return;
    }
    mover->startingPoint[index]->setActive(true);
}

void NewGameManager::DestroyAndSpawn(const void*) { startRoutine(streamPiece()); }

// Lays one more piece for each notification, offers a gadget pickup when the counter reads 3, and
// then starts a new bend. If the piece cannot be created, both the pickup and the bend are left
// out.
sb::Routine NewGameManager::streamPiece() {
    touchDestroy += 1;
    const sb::Async<sb::GameObject*> laid = instantiateArea();
    const sb::Result<sb::GameObject*> piece = co_await laid;
    if (!piece) co_return;

    if (touchDestroy == 3) {
        // Reset before the gadget test, so a pickup held back by an acting gadget is not made up
        // on the next piece; the count starts over.
        touchDestroy = 0;
        const bool gadgetActs = toolScripts && toolScripts->onUseTools;
        const auto& tools = selectionDetail.selection_tools;
        if (!gadgetActs && !tools.empty()) {
            // The upper bound passed is the list's size, so the draw relies on the integer range
            // leaving that bound out. An empty list is ruled out above.
            const int tool = tools[static_cast<size_t>(world().random().range(0, static_cast<int>(tools.size())))];
            sb::Log::info("LOAD TOOLS ID = " + std::to_string(tool));
            piece.value()->sendMessage("SpawnTools", tool);
        }
    }
    startNewBend();
}

// Picks random targets for both curve values and glides every material towards them over
// kBendSeconds.
void NewGameManager::startNewBend() {
    if (changeForPlay.empty()) return;
    // One material can speak for all, since setCurve() writes the same value to each. Starting
    // from the current value avoids a jump when the last bend is still under way.
    const float fromZ = changeForPlay.front()->getFloat(kCurveZ);
    const float fromX = changeForPlay.front()->getFloat(kCurveX);
    sb::Random& random = world().random();
    const float toZ = random.range(-kCurveZRange, kCurveZRange);
    const float toX = random.range(-kCurveXRange, kCurveXRange);

    sb::Tweens& tweens = world().tweens();
    // The earlier bend has to end first, or two tweens would write the same parameter in turn. The
    // call is made on the world's tweens, not on a list of this manager's own.
    tweens.cancelAll();
    sb::Ref<NewGameManager> self(this);
    tweens.value(&gameObject(), fromZ, toZ, kBendSeconds).onUpdate([self](float v) {
        if (self) self->setCurve(kCurveZ, v);
    });
    tweens.value(&gameObject(), fromX, toX, kBendSeconds).onUpdate([self](float v) {
        if (self) self->setCurve(kCurveX, v);
    });
}

// Switches the world's materials to the bending shader. When the shader cannot be found they keep
// their present one and the run goes on.
void NewGameManager::applyCurveShader() {
    auto shader = sb::renderResources(world()).findShader(kCurveShader);
    if (!shader) {
        sb::Log::warning(std::string("NewGameManager: no shader \"") + kCurveShader +
                         "\" in the render resources; the world stays flat (add it under Shaders/)");
        return;
    }
    for (auto& material : changeForPlay) material->setShader(shader);
}

void NewGameManager::setCurve(const char* parameter, float value) {
    for (auto& material : changeForPlay) material->setFloat(parameter, value);
}

// ---------------------------------------------------------------------------------
// States

void NewGameManager::ChangeStateByEvent(const void*, const MainGameState& data) { SetCurrentStateMainGame(data); }

// Applies a state's effects. It is reached from the bus through ChangeStateByEvent() and directly
// from pausedGame(). Returning from a pause runs the earlier state's case again, so the cases must
// bear being entered more than once.
void NewGameManager::SetCurrentStateMainGame(MainGameState state) {
    currentState = state;
    const auto saveSpeed = [this] {
        lastSpeed = movingSpeed;
        movingSpeed = 0;
    };
    const auto restoreSpeed = [this] {
        // Zero means no speed is saved, so a start with no stop before it keeps the current speed.
        // With 12 saved and movingSpeed at 0, the run resumes at 12 and lastSpeed goes back to 0.
        if (lastSpeed != 0) {
            movingSpeed = lastSpeed;
            lastSpeed = 0;
        }
    };
    switch (state) {
        case MainGameState::Intro:
            onPause = true;
            break;
        case MainGameState::GameStart:
            // GameStart also follows a landing or a pause; the flag limits the shader change to
            // the first one. startSequence() reads the same flag to catch up when its materials
            // arrive later.
            if (onStartingPoint) {
                applyCurveShader();
                onStartingPoint = false;
            }
            onPause = false;
            if (cam) cam->setFollow(nullptr);
            restoreSpeed();
            break;
        case MainGameState::StartToFly:
            onPause = true;
            // With gravity on, the character would drop from its flying height; land() turns it on
            // again.
            if (character)
                if (auto* body = character->getComponent<sb::Rigidbody>()) body->setUseGravity(false);
            saveSpeed();
            break;
        case MainGameState::StartToDown:
            onPause = true;
            if (cam) cam->setFollow(character ? &character->transform() : nullptr);
            saveSpeed();
            break;
        case MainGameState::FlyMode:
            onPause = false;
            if (cam) {
                cam->setFollow(nullptr);
                // The rise is the one takeOff() gives the character, so both move up by the same
                // amount. It is added to the resting position, not the current one, so coming back
                // from a pause does not raise the camera twice.
                cam->transform().setLocalPosition(camDefaultPos + glm::vec3(0, kFlyCameraRise, 0));
            }
            restoreSpeed();
            break;
        case MainGameState::Pause:
            onPause = true;
            saveSpeed();
            break;
        case MainGameState::GameEnd:
            // With update() halted, distance and score stay fixed while the result is handed over.
            onPause = true;
            saveSpeed();
            StartCalculation();
            sb::Log::info("START CALCULATION!");
            break;
    }
}

// Toggles the pause. tempState remembers the state to return to, and the intro cannot be paused.
// The change is applied directly and not posted, so other observers of MG_CHANGEGAMESTATE do not
// hear of it.
void NewGameManager::pausedGame() {
    if (currentState == MainGameState::Intro) return;
    MainGameState next;
    if (!paused) {
        tempState = currentState;
        next = MainGameState::Pause;
    } else {
        next = tempState;
    }
    paused = !paused;
    if (pausePanel) pausePanel->setActive(paused);
    SetCurrentStateMainGame(next);
}

// ---------------------------------------------------------------------------------
// Fly mode

void NewGameManager::TriggerFlyMode() {
    // Requests during the intro, a take-off, a flight or a landing are dropped. takeOff() changes
    // currentState before its first wait, which is what turns away a second request.
    if (currentState != MainGameState::GameStart && currentState != MainGameState::Pause &&
        currentState != MainGameState::GameEnd)
        return;
    startRoutine(takeOff());
}

// Takes 4.5 + 1.5 + 1.5 = 7.5 s of waiting from the request to FlyMode. The StartToFly state halts
// update() for that time, so neither distance nor flight time runs until the final post.
sb::Routine NewGameManager::takeOff() {
    // A request while a flight is still set turns into a landing request, then the
    // camera steps run as for a take-off.
    const bool wasFlying = onFlyMode;
    onFlyMode = !onFlyMode;
    const MainGameState requested = wasFlying ? MainGameState::StartToDown : MainGameState::StartToFly;
    // Set at once so the guards on currentState hold; the post below then brings the state's
    // effects, such as stopping the speed, through the observer.
    currentState = requested;
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, requested);

    if (parentFlyCamera && character) {
        // Only x is taken over, to line the camera rig up with the character; its height and depth
        // stay.
        glm::vec3 p = parentFlyCamera->transform().localPosition();
        p.x = character->transform().localPosition().x;
        parentFlyCamera->transform().setLocalPosition(p);
    }
    if (flyTimeline) flyTimeline->play();
    co_await sb::waitSeconds(kTakeOffCameraSeconds);

    if (fadeFlyAnimation) fadeFlyAnimation->play("FadeIn");
    co_await sb::waitSeconds(kFlyFadeSeconds);

    // Behind the faded screen: lift the character to flying height.
    if (cam) cam->setFollow(character ? &character->transform() : nullptr);
    if (character) {
        glm::vec3 p = character->transform().localPosition();
        // The height must be saved before the rise is added, because land() puts the character
        // back to exactly this value.
        defaulyLocalYBeforeFly = p.y;
        p.y += kFlyCameraRise;
        character->transform().setLocalPosition(p);
    }
    if (flyCamera) flyCamera->setActive(false);
    co_await sb::waitSeconds(kFlyFadeSeconds);

    if (fadeFlyAnimation) fadeFlyAnimation->play("Fadeout");
    // This post lets update() run again and restores the saved speed; from here the flight time
    // counts down.
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::FlyMode);
    if (timerFlySlider) timerFlySlider->gameObject().setActive(true);
    if (flyCamera) flyCamera->transform().setLocalPosition(glm::vec3(0.0f));
    if (cameraFlymode) cameraFlymode->gameObject().setActive(true);
    if (joystick) joystick->setActive(true);
}

// Begins the landing when the flight time is used up. The post makes StartToDown the current state
// through the observer, and the check above it then turns away a second call while a landing is
// under way.
void NewGameManager::StartToDownFromFly() {
    if (currentState == MainGameState::StartToDown) return;
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::StartToDown);
    onFlyMode = !onFlyMode;
    startRoutine(land());
}

// Undoes the flight behind a 1.5 s fade: height, gravity and camera are put back before GameStart
// is posted, so the run resumes with the character already down.
sb::Routine NewGameManager::land() {
    if (fadeFlyAnimation) fadeFlyAnimation->play("FadeIn");
    co_await sb::waitSeconds(kFlyFadeSeconds);

    // Released before the character is lowered, so the camera does not follow the drop.
    if (cam) cam->setFollow(nullptr);
    if (character) {
        glm::vec3 p = character->transform().localPosition();
        // Only y is restored; the character keeps the x and z it has reached.
        p.y = defaulyLocalYBeforeFly;
        character->transform().setLocalPosition(p);
        if (auto* body = character->getComponent<sb::Rigidbody>()) body->setUseGravity(true);
    }
    if (flyCamera) flyCamera->setActive(false);
    if (fadeFlyAnimation) fadeFlyAnimation->play("Fadeout");
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::GameStart);
    if (cam) cam->transform().setLocalPosition(camDefaultPos);
    // Refills the flight time for the next take-off.
    timerFly = totalTimeFly;
    if (cameraFlymode) cameraFlymode->gameObject().setActive(false);
    if (joystick) joystick->setActive(false);
    cooldown = kFlyCooldownSeconds;
    if (timerFlySlider) timerFlySlider->gameObject().setActive(false);
}

// Counts the fly button's rest down. It is called from update(), so the rest stands still while
// the game is paused.
void NewGameManager::updateFlyCooldown(float dt) {
    if (cooldown > 0) {
        cooldown -= dt;
        if (buttonFly) buttonFly->setIsEnabled(false);
        // Shown without decimals and rounded: 19.6 s left reads "20".
        if (textCooldown) textCooldown->setText(hud::fixed(cooldown, 0));
        if (gmbarCooldown) gmbarCooldown->gameObject().setActive(true);
    } else {
        cooldown = 0;
        // The test comes before the subtraction, so the button returns on the frame after the
        // count has run out.
        if (buttonFly) buttonFly->setIsEnabled(true);
        if (gmbarCooldown) gmbarCooldown->gameObject().setActive(false);
    }
}

void NewGameManager::updateFlyTimer(float dt) {
    if (timerFly > 0) {
        timerFly -= dt;
        // The slider takes the share of time left: 15 s of 30 gives 0.5. The check on totalTimeFly
        // prevents a division by zero.
        if (timerFlySlider && totalTimeFly > 0) timerFlySlider->setValue(timerFly / totalTimeFly);
    } else {
        timerFly = 0;
        StartToDownFromFly();
    }
}

void NewGameManager::TutorialOpen(const void*) {
    // On a first run awake() does not play this timeline; the tutorial's notification does it
    // here.
    if (timeLineStart) timeLineStart->play();
}

// ---------------------------------------------------------------------------------
// Per frame, score, snacks, gadgets

void NewGameManager::update() {
    // A pause stops everything below, the fly cooldown and the gadget touches included.
    if (onPause) return;
    if (m_firstUnpausedFrame) {
        m_firstUnpausedFrame = false;
        startRoutine(slowDownCall());
    }
    const float dt = static_cast<float>(world().time().deltaTime);
    updateFlyCooldown(dt);
    updateTouchMagnet();
    // The cooldown and the magnet are handled before this return, so they keep working while a
    // rocket shot holds back the rest.
    if (updateTouchRocket(dt)) return;
    if (currentState == MainGameState::FlyMode) updateFlyTimer(dt);
    // The limit is tested before adding, so the speed can pass maxSpeed by up to one frame's step,
    // and a speed a gadget has raised above it is not pulled back. With a limit of 20 and a step
    // of 0.01, 19.995 becomes 20.005.
    if (movingSpeed < maxSpeed) movingSpeed += multiplierSpeedPlatform * dt;
    // Uses the speed just raised, less a fixed offset, so the distance shown is not simply speed
    // times time.
    distancePlayer += (movingSpeed - kDistanceSpeedOffset) * dt;
    updateHudLabels();
}

sb::Routine NewGameManager::slowDownCall() {
    // Asked for once per run; nothing on the manager's object answers it, so the
    // acceleration stays as set. A call by name, so a missing receiver is silent.
    co_await sb::waitSeconds(kSlowDownCallSeconds);
    gameObject().sendMessage("ChangeSpeedToSlow");
}

void NewGameManager::updateHudLabels() {
    if (!uimanager) return;
    if (uimanager->distancePlayer) uimanager->distancePlayer->setText(hud::fixed(distancePlayer, 1) + " M");
    if (uimanager->totalScore) uimanager->totalScore->setText(hud::fixed(UpdateTotalScore(distancePlayer, p_coins), 0));
}

float NewGameManager::UpdateTotalScore(float distance, int snacks) {
    // The score is computed anew from the totals, not added up, so no rounding error builds up.
    // Distance 10.3 with 4 snacks gives 175.1 + 8 = 183.1, shown as 183; distance 0.5 with 1 snack
    // gives 10.5, which rounds to 10.
    const float score = 17.0f * distance + 2.0f * static_cast<float>(snacks);
    return std::nearbyint(score);  // the default rounding mode: halves to the even neighbour
}

void NewGameManager::CoinTriggerPlayer(const void*, const SunbunItem& data) {
    // A golden item adds its points here too; p_GoldCoins counts the golden items themselves,
    // whatever they are worth.
    p_coins += data.point;
    if (data.isGolden) p_GoldCoins += 1;
    // The label is refreshed here as well, because a snack can be reported while update() is
    // halted.
    if (uimanager && uimanager->totalScore)
        uimanager->totalScore->setText(hud::fixed(UpdateTotalScore(distancePlayer, p_coins), 0));
}

void NewGameManager::displayHighScore(int area) {
    // Without records, or for an unknown area, the label shows 0, whereas storedBestScore() keeps
    // that case apart as "none".
    int best = 0;
    if (_Assetbundle::Instance && _Assetbundle::Instance->playerData.AchivementUser) {
        const auto& records = *_Assetbundle::Instance->playerData.AchivementUser;
        if (area == 0) best = records.highestScorePre;
        if (area == 1) best = records.highestScoreFuture;
        if (area == 2) best = records.highestScoreNow;
    }
    if (uimanager && uimanager->highScore) uimanager->highScore->setText(std::to_string(best));
}

// Switches gadget effects on, and None switches them off. The speed and touch effects last until
// None arrives, while GrabSack and CallLedger act once through a notification.
void NewGameManager::ToolsEventTrigger(const void*, const ListToolsEnum& data) {
    usedGadget += 1;  // every notification, the closing None included
    const auto boost = [this](float factor) {
        // The speed before the gadget goes into lastSpeed, the same field the state changes save
        // to and clear.
        lastSpeed = movingSpeed;
        movingSpeed = factor * movingSpeed;
    };
    switch (data) {
        case ListToolsEnum::None:
            // Not the saved speed itself: a run comes out of a speed gadget faster.
            if (lastSpeed > 0) {
                // From a speed of 20, ClockBeam slows to 15 and its end gives 25. A gadget that
                // raised 20 to 25 also ends at 25, whatever was gained in between.
                movingSpeed = 1.25f * lastSpeed;
                lastSpeed = 0;
            }
            touchMagnet = false;
            touchRocketDestroy = false;
            break;
        case ListToolsEnum::ClockBeam: boost(0.75f); break;
        case ListToolsEnum::ShadowKit:
        case ListToolsEnum::SteamSuit:
        case ListToolsEnum::BandBox: boost(1.25f); break;
        case ListToolsEnum::EndlessRope:
        case ListToolsEnum::LongReach: touchMagnet = true; break;
        case ListToolsEnum::HeliCap: sb::Log::info("MAGNET MODE"); break;
        case ListToolsEnum::GrabSack: {
            SunbunItem bonus;
            // With the upper bound left out, as in the gadget draw, the bonus is 10 to 20 points.
            bonus.point = world().random().range(10, 21);
            bonus.isGolden = false;
            // Sent as an ordinary snack notification, so CoinTriggerPlayer() counts it and
            // refreshes the score as for a collected item.
            ReNotificationExtensions::PostNotification(this, ReMessageCenter::TRIGGER_COIN, bonus);
            break;
        }
        case ListToolsEnum::BlastTube:
            touchRocketDestroy = true;
            // Clears a wait left from an earlier use, so the first press fires at once.
            rocketOnlaunch = false;
            break;
        case ListToolsEnum::CallLedger: ReNotificationExtensions::PostNotification(this, ReMessageCenter::CHANGE_TO_SUNBUN); break;
        default: break;
    }
}

// While the magnet is on, casts a ray through the pointer on each frame the button is held.
// Holding and sweeping therefore picks up several snacks, each of which is told which character to
// fly to.
void NewGameManager::updateTouchMagnet() {
    const sb::Input& input = world().input();
    if (!touchMagnet || !input.getMouseButton(0) || !camera) return;
    sb::PhysicsWorld* physics = sb::physicsOf(*this);
    if (!physics) return;
    const std::optional<sb::RaycastHit> hit =
        physics->raycast(camera->screenPointToRay(input.mousePosition()), kTouchRayLength, static_cast<uint32_t>(maskFortools));
    if (!hit || !hit->collider) return;
    sb::GameObject& touched = hit->collider->gameObject();
    sb::Log::info(touched.name());
    // The character travels inside a std::any, so the receiver must cast to exactly the pointer
    // type stored here.
    if (touched.compareTag("Coin") && character) touched.sendMessage("ActivatedMagnetMode", std::any(character.get()));
}

// Handles the rocket gadget's touch and returns true while update() should skip the rest of the
// frame.
bool NewGameManager::updateTouchRocket(float dt) {
    if (!touchRocketDestroy) return false;
    if (rocketOnlaunch) {
        timers -= dt;
        // The frame on which the wait runs out still returns true; a new press can fire from the
        // next one.
        if (timers < 0) rocketOnlaunch = false;
        return true;  // no distance, acceleration or fly time while the next shot waits
    }
    if (world().input().getMouseButtonDown(0)) {
        rocketOnlaunch = true;
        timers = kRelaunchSeconds;
        SpawnParticleBazooka();
    }
    // The frame that fires still counts distance and speed; the hold begins with the following
    // frame.
    return false;
}

void NewGameManager::SpawnParticleBazooka() {
    if (!_Assetbundle::Instance) return;
    sb::Ref<NewGameManager> self(this);
    _Assetbundle::Instance->Instantiate(kProjectileKey).then([self](const sb::Result<sb::GameObject*>& made) {
        if (!made || !made.value()) {
            sb::Log::warning(std::string("NewGameManager: no wind projectile \"") + kProjectileKey + "\" (" +
                             (made ? std::string("no object") : made.error().message) + ")");
            return;
        }
        sb::GameObject* projectile = made.value();
        // The place is read when the projectile is ready, not when the button was pressed, so it
        // starts where the character is by then. Without a spawner the character's own position
        // serves.
        if (self && self->player && self->player->bazookaSpawner)
            projectile->transform().setPosition(self->player->bazookaSpawner->transform().position());
        else if (self && self->character)
            projectile->transform().setPosition(self->character->transform().position());
        projectile->setActive(true);
    });
}

// ---------------------------------------------------------------------------------
// Leaving the run

void NewGameManager::backtoMainMenu() { startRoutine(leaveToMenu()); }

// The scene is loaded only after the fade has had its 1.5 s, so the change happens behind the
// faded screen.
sb::Routine NewGameManager::leaveToMenu() {
    if (pausePanel) pausePanel->setActive(false);
    if (fadeFlyAnimation) fadeFlyAnimation->play("FadeIn");
    co_await sb::waitSeconds(kMenuFadeSeconds);
    (void)world().loadScene("MainMenu");
}

void NewGameManager::StartCalculation() { startRoutine(handOverResult()); }

// Collects the run's totals, stores them as JSON under ResultGame, then fades out and opens the
// result scene. The record is written before the wait, so it is in place when "Results" loads.
sb::Routine NewGameManager::handOverResult() {
    sb::Log::info("sunbun emas " + std::to_string(p_GoldCoins));
    sb::Log::info("sunbun biasa " + std::to_string(p_coins));
    finalData.areaid = selectionDetail.selectionArea;
    // UpdateTotalScore() has already rounded to a whole number, so the cast drops no fraction.
    finalData.totalScore = static_cast<std::int32_t>(UpdateTotalScore(distancePlayer, p_coins));
    // The hub's records change only on the result screen, so this is the area's best
    // from before the run: the result screen's badge marks a real new best.
    const std::optional<std::int32_t> best = storedBestScore(finalData.areaid);
    // The score must beat the old best: against 500, a score of 500 is no new best and 501 is.
    // With no records to compare with, the flag stays false.
    finalData.isNewHighscore = best && finalData.totalScore > *best;
    finalData.totalDistance = distancePlayer;
    finalData.characterId = selectionDetail.character_Id;
    finalData.totalSunbun = p_coins;
    finalData.totalGoldSunbun = p_GoldCoins;
    finalData.usedGadget = usedGadget;
    if (world().hasSettings()) world().settings().setString(SettingsKeys::ResultGame, toJson(finalData));
    if (fadeFlyAnimation) fadeFlyAnimation->play("FadeIn");
    co_await sb::waitSeconds(kMenuFadeSeconds);
    (void)world().loadScene("Results");
}

// ---------------------------------------------------------------------------------
// Bus

void NewGameManager::onEnable() {
    // The manager also receives its own posts of these messages, which is how its state changes
    // and the GrabSack bonus take effect.
    auto& bus = ReNotificationCenter::instance();
    bus.AddObserver(Handler::of(this, &NewGameManager::ChangeStateByEvent), ReMessageCenter::MG_CHANGEGAMESTATE);
    bus.AddObserver(Handler::of(this, &NewGameManager::DestroyAndSpawn), ReMessageCenter::MG_DESTROYANDSPAWN);
    bus.AddObserver(Handler::of(this, &NewGameManager::CoinTriggerPlayer), ReMessageCenter::TRIGGER_COIN);
    bus.AddObserver(Handler::of(this, &NewGameManager::ToolsEventTrigger), ReMessageCenter::EVENT_TOOLS);
    bus.AddObserver(Handler::of(this, &NewGameManager::TutorialOpen), ReMessageCenter::TUTORIAL_OPEN);
}

void NewGameManager::onDisable() {
    // Each pair must mirror one in onEnable(); a handler left behind would still point at this
    // manager after it is disabled or gone.
    auto& bus = ReNotificationCenter::instance();
    bus.RemoveObserver(Handler::of(this, &NewGameManager::ChangeStateByEvent), ReMessageCenter::MG_CHANGEGAMESTATE);
    bus.RemoveObserver(Handler::of(this, &NewGameManager::DestroyAndSpawn), ReMessageCenter::MG_DESTROYANDSPAWN);
    bus.RemoveObserver(Handler::of(this, &NewGameManager::CoinTriggerPlayer), ReMessageCenter::TRIGGER_COIN);
    bus.RemoveObserver(Handler::of(this, &NewGameManager::ToolsEventTrigger), ReMessageCenter::EVENT_TOOLS);
    bus.RemoveObserver(Handler::of(this, &NewGameManager::TutorialOpen), ReMessageCenter::TUTORIAL_OPEN);
}

}  // namespace game
