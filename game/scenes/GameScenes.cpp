// The scene table: build indexes and names of the scenes the game loads.
#include "game/scenes/GameScenes.h"

#include "engine/core/World.h"
#include "game/menu/RoomTypes.h"
#include "game/run/RunnerTypes.h"

namespace game {

void registerScenes(sb::World& world, const GameContext& context) {
    // The boot already reads the run's content: its component types must be known.
    registerRunnerTypes();
    registerRoomTypes();
    world.registerScene(0, "Boot", [context](sb::World& w) { buildBootScene(w, context); });
    world.registerScene(1, "MainMenu", [context](sb::World& w) { buildMainMenuScene(w, context); });
    world.registerScene(2, std::string(kRunSceneName), [context](sb::World& w) { buildRunScene(w, context); });
    world.registerScene(kScanSceneIndex, std::string(kScanSceneName), [context](sb::World& w) { buildScanScene(w, context); });
    world.registerScene(kResultsSceneIndex, std::string(kResultsSceneName), [](sb::World& w) { buildResultsScene(w); });
}

}  // namespace game
