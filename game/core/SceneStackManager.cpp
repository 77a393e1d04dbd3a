/*
 * Keeps a last-in, first-out trail of scene names: going forward pushes the name being left, going
 * back pops one and pushes nothing.
 */
#include "game/core/SceneStackManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

SceneStackManager& SceneStackManager::Instance() {
    static SceneStackManager instance;
    return instance;
}

void SceneStackManager::LoadScene(sb::World& world, std::string_view previousName, std::string_view nextName) {
    sceneStack.emplace(previousName);
    (void)world.loadScene(nextName);  // an unknown scene is logged by the World
}

void SceneStackManager::LoadPrevious(sb::World& world) {
    if (sceneStack.empty()) {
        sb::Log::info("Last scene");
        return;
    }
    // Copied before the pop, which destroys the string that top() refers to.
    std::string previous = sceneStack.top();
    sceneStack.pop();
    (void)world.loadScene(previous);
}

}  // namespace game
