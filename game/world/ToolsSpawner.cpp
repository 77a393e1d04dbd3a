/*
 * Registers an empty handler for EVENT_TOOLS while the component is enabled, and looks up the run
 * manager once on waking.
 */
#include "game/world/ToolsSpawner.h"

#include "engine/core/World.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/run/NewGameManager.h"

namespace game {

void ToolsSpawner::awake() {
    gameManager = NewGameManager::instance ? NewGameManager::instance.get() : world().findObjectOfType<NewGameManager>();
}

void ToolsSpawner::SpawningTools(const void*, const ListToolsEnum&) {}

void ToolsSpawner::onEnable() {
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &ToolsSpawner::SpawningTools),
                                                 ReMessageCenter::EVENT_TOOLS);
}

// Builds the handler from the same object and method as onEnable, so that the removal names the
// registration made there.
void ToolsSpawner::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &ToolsSpawner::SpawningTools),
                                                    ReMessageCenter::EVENT_TOOLS);
}

}  // namespace game
