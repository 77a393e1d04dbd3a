/*
 * Reads the run state in start and switches the piece's three content objects to match;
 * currentState only records the state at enabling and plays no part in the choice.
 */
#include "game/world/CoinManagers.h"

#include "engine/core/World.h"
#include "game/run/NewGameManager.h"

namespace game {

namespace {
// A piece may leave a slot empty; it is skipped.
void show(const sb::Ref<sb::GameObject>& o, bool shown) {
    if (o) o->setActive(shown);
}
}  // namespace

void CoinManagers::onEnable() {
    if (NewGameManager::instance) currentState = NewGameManager::instance->currentState;
}

void CoinManagers::start() {
    // A manager already set wins, then the shared instance, then a scene search.
    if (!gameManager)
        gameManager = NewGameManager::instance ? NewGameManager::instance.get() : world().findObjectOfType<NewGameManager>(true);
    if (!gameManager) return;
    switch (gameManager->currentState) {
        case MainGameState::GameStart:
            show(flyCoin, false);
            show(arenaCoin, true);
            show(obstacle, true);
            break;
        case MainGameState::FlyMode:
            show(flyCoin, true);
            show(arenaCoin, false);
            show(obstacle, false);
            break;
        default: break;  // intro, take-off, landing, pause, end: as authored
    }
}

}  // namespace game
