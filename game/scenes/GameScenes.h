#pragma once
// The game's scenes, built by code: boot (0), main menu (1, "MainMenu"), the run (2,
// "MainGameScene"), the card scanner (3, "CardScanner") and the result screen ("Results"). The program
// calls registerScenes once with what the scenes need from the configuration; each
// builder (one file per scene) makes the scene's objects with the UiKit and sets the
// references and values the scene's components read.

#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "game/data/PlayerSelectionDetail.h"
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
    std::string cardsFolder;    // the printed cards' pictures and tracker data, made by the
                                // build (card_NNN.png, thumbnails, tracker data); empty: none
};

void registerScenes(sb::World& world, const GameContext& context);

// The boot scene (BootScene.cpp): the hub, the start-up screen with its name-entry,
// loading and error panels, and an exit control.
void buildBootScene(sb::World& world, const GameContext& context);
// The main menu (MainMenuScene.cpp): the menu manager with its panels, the room and
// park, the daily pop-ups and the fade; the collection's pictures come from
// context.cardsFolder. Logs "scene MainMenu".
void buildMainMenuScene(sb::World& world, const GameContext& context);

inline constexpr std::string_view kRunSceneName = "MainGameScene";
// The run (RunScene.cpp): the run manager with its HUD and gadget controller, the
// cameras and rigs, the intro and take-off timelines, the fade, the light and the
// era's look. Its render resources are read from the data folder.
void buildRunScene(sb::World& world, const GameContext& context);

// The card scanner (ScanScene.cpp): the camera picture, the 200 card objects with their
// tracker data from context.cardsFolder, the scanner and its guide text, back button,
// warning pop-up, notification and loading overlay. The menu stores "MarkerSelected"
// and loads it by index.
inline constexpr int kScanSceneIndex = 3;
inline constexpr std::string_view kScanSceneName = "CardScanner";
void buildScanScene(sb::World& world, const GameContext& context);

// The result screen (ResultsScene.cpp): the counted score, the new-best badge, the
// run's snacks, golden snacks and distance, the continue button and the fade. Loaded
// by name; its build index follows those of the boot, menu, run and scanner.
inline constexpr std::string_view kResultsSceneName = "Results";
inline constexpr int kResultsSceneIndex = 4;
void buildResultsScene(sb::World& world);

// The loadout `sunbun --start-run` hands to the run, from the flags' texts: the era
// (0..2), the character (ListCharacterEnum value 0..5) and up to three different
// gadgets as "a,b,c" (ListToolsEnum values 1..26; empty: none). A bad value is an
// error naming the flag and what it takes.
sb::Result<PlayerSelectionDetail> startRunLoadout(std::string_view era, std::string_view character,
                                                  std::string_view gadgets);

}  // namespace game
