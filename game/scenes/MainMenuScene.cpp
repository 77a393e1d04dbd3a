// Stand-in for the main menu scene (build index 1, "MainMenu") until the menu exists:
// one object and a log line, so the boot's hand-over to scene 1 can be seen and tested.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/scenes/GameScenes.h"

namespace game {

void buildMainMenuScene(sb::World& w) {
    w.createObject("MainMenu");
    sb::Log::info("scene MainMenu");
}

}  // namespace game
