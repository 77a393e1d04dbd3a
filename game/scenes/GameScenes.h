#pragma once
// The game's scenes, built by code: boot (0), main menu (1, "MainMenu"). The program
// calls registerScenes once with what the scenes need from the configuration; each
// builder (one file per scene) makes the scene's objects with the UiKit and sets the
// references and values the scene's components read.

#include <string>

#include "game/net/ApiSettings.h"

namespace sb {
class World;
}

namespace game {

struct GameContext {
    ApiSettings api;            // the game server
    std::string timeServiceUrl; // base address of the world-time service
    std::string dataFolder;     // the read-only data folder (language files)
    std::string saveDefault;    // JSON of a new player's progress record; empty: the default record
    int language = 1;           // LanguageList of the texts loaded at start (English)
};

void registerScenes(sb::World& world, const GameContext& context);

// The boot scene (BootScene.cpp): the hub, the start-up screen with its name-entry,
// loading and error panels, and an exit control.
void buildBootScene(sb::World& world, const GameContext& context);
// Stand-in for the main menu until it exists (MainMenuScene.cpp): logs its name.
void buildMainMenuScene(sb::World& world);

}  // namespace game
