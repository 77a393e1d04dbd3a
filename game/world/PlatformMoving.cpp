/*
 * Moves a piece against its own forward axis each frame and switches its child sets on and off as
 * run states arrive. Start applies the manager's current state directly and later states come over
 * the bus; both go through SetStateMainGame, which decides whether the piece moves. SetCoinSpawn
 * stores the drawn layout in randomArea, and SpawnTools uses the same index to choose the pickup
 * spot, so a gadget can only be placed after the draw.
 */
#include "game/world/PlatformMoving.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/run/NewGameManager.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/ToolNames.h"

namespace game {

void PlatformMoving::onEnable() {
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &PlatformMoving::UpdateStateMainGame),
                                                 ReMessageCenter::MG_CHANGEGAMESTATE);
}

void PlatformMoving::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &PlatformMoving::UpdateStateMainGame),
                                                    ReMessageCenter::MG_CHANGEGAMESTATE);
}

void PlatformMoving::start() {
    gameManager = NewGameManager::instance ? NewGameManager::instance.get() : world().findObjectOfType<NewGameManager>();
    // The manager's state is read directly: a piece laid during a pause made by the
    // pause button (no message) takes that state and stands still.
    currentState = gameManager ? gameManager->currentState : MainGameState::Intro;
    SetStateMainGame(currentState);
    // SetStateMainGame draws a layout only for StartToFly, so a piece that starts in one of these
    // states has to draw its own.
    if (currentState == MainGameState::Intro || currentState == MainGameState::GameStart) SetCoinSpawn(true);
    if (currentState == MainGameState::FlyMode) {
        showRandomSkySet();
        SetCoinSpawn(true);
    }
    m_started = true;
    // m_started must be set by now, or SpawnTools would put each gadget back into the queue. The
    // exchange empties the member first, so the calls never touch the list being walked.
    for (int gadget : std::exchange(m_toolsBeforeStart, {})) SpawnTools(gadget);
}

void PlatformMoving::update() {
    if (onPause || !gameManager) return;
    sb::Transform& t = transform();
    const float dt = static_cast<float>(world().time().deltaTime);
    // The speed is in units per second: at speed 20, a frame of 0.05 s moves the piece 1 unit.
    t.setPosition(t.position() + t.forward() * (-gameManager->movingSpeed * dt));
}

void PlatformMoving::UpdateStateMainGame(const void*, const MainGameState& state) {
    currentState = state;
    SetStateMainGame(state);
}

void PlatformMoving::SetStateMainGame(MainGameState state) {
    switch (state) {
        case MainGameState::Intro: onPause = true; break;
        case MainGameState::GameStart:
            // Back on the ground no sky set may stay visible, whichever one the flight had drawn.
            for (auto& set : allCoinArea)
                if (set) set->setActive(false);
            onPause = false;
            break;
        case MainGameState::StartToFly:
            onPause = true;
            SetCoinSpawn(true);  // pieces on the track change their layout at take-off
            break;
        case MainGameState::FlyMode:
            onPause = false;
            showRandomSkySet();
            break;
        default: break;
    }
}

void PlatformMoving::showRandomSkySet() {
    // The upper bound is left out, as the layout draw in SetCoinSpawn also relies on, so r is 0, 1
    // or 2.
    const int r = world().random().range(0, 3);
    if (r < static_cast<int>(allCoinArea.size()) && allCoinArea[static_cast<size_t>(r)])
        allCoinArea[static_cast<size_t>(r)]->setActive(true);
    else
        sb::Log::error("PlatformMoving on \"" + gameObject().name() + "\": no sky snack set " + std::to_string(r) +
                       " in allCoinArea (a piece needs three)");
}

void PlatformMoving::SetCoinSpawn(bool) {
    // Hiding all variants before the draw means a redraw at take-off cannot leave two layouts
    // showing.
    for (auto& variant : allAreaType)
        if (variant) variant->setActive(false);
    if (allAreaType.empty()) return;
    randomArea = world().random().range(0, static_cast<int>(allAreaType.size()));
    sb::Log::info("Random = " + std::to_string(randomArea));
    if (auto& shown = allAreaType[static_cast<size_t>(randomArea)]) shown->setActive(true);
}

void PlatformMoving::SpawnTools(int gadget) {
    if (!m_started) {
        m_toolsBeforeStart.push_back(gadget);
        return;
    }
    const std::string name = toolName(static_cast<ListToolsEnum>(gadget));
    sb::Log::info("ToolsName = " + name);
    // Without layout variants randomArea keeps its initial 0, so such a piece uses its first spot.
    if (randomArea < 0 || randomArea >= static_cast<int>(spawnToolsArea.size()) || !spawnToolsArea[static_cast<size_t>(randomArea)]) {
        sb::Log::error("PlatformMoving on \"" + gameObject().name() + "\": no pickup spot " + std::to_string(randomArea) +
                       " in spawnToolsArea (give one spot per layout variant)");
        return;
    }
    sb::Ref<sb::GameObject> spot = spawnToolsArea[static_cast<size_t>(randomArea)];
    // PlayerMove::touchPickup reads this id, so it is set before the model is asked for.
    if (auto* tag = spot->getComponent<ForTagoOnly>()) tag->id = gadget;
    else sb::Log::error("pickup spot \"" + spot->name() + "\" has no ForTagoOnly: the gadget cannot be picked up");

    _Assetbundle* hub = _Assetbundle::Instance.get();
    if (!hub) return;  // the pickup works without its model
    const sb::Async<sb::GameObject*> made = hub->Instantiate(name);
    made.then([spot](const sb::Result<sb::GameObject*>& r) {
        if (!r) return;  // the pickup keeps working without a visible model
        sb::GameObject* model = r.value();
        if (!spot) {
            _Assetbundle::RemoveObject(model);  // the piece went while the model was made
            return;
        }
        model->transform().setParent(&spot->transform(), false);
        model->transform().setLocalPosition(glm::vec3(0));
    });
}

}  // namespace game
