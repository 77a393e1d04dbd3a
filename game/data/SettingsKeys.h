#pragma once
// Keys of the engine's stored settings that the game reads and writes. Every scene
// uses these constants, never its own spelling of the text.

#include <string_view>

namespace game::SettingsKeys {

inline constexpr std::string_view GameStartData = "GameStartData";            // JSON of PlayerSelectionDetail (run start)
inline constexpr std::string_view UserSelection = "UserSelection";            // JSON of PlayerSelectionDetail (while scanning)
inline constexpr std::string_view ResultGame = "ResultGame";                  // JSON of ResultDataGame
inline constexpr std::string_view DailyMissionDetail = "DailyMissionDetail";  // Base64 of JSON of DailyTask::MissionDetail
inline constexpr std::string_view DailyMissionData = "DailyMissionData";      // JSON of DailyTask::MissionDetail
inline constexpr std::string_view MarkerSelected = "MarkerSelected";          // int: CardType of the cards to scan
inline constexpr std::string_view LastOpenScene = "LastOpenScene";            // int: the menu panel shown last
inline constexpr std::string_view PreloadScene = "PreloadScene";              // scene name to return to after boot
inline constexpr std::string_view TutorialOpen = "TutorialOpen";              // int: 1 once the tutorial was closed
inline constexpr std::string_view SFXVolume = "SFXVolume";                    // float 0..1, default 1
inline constexpr std::string_view BGMVolume = "BGMVolume";                    // float 0..1, default 1
inline constexpr std::string_view pertamakalimain = "pertamakalimain";        // "betul" once a user registered here

// The value stored under `pertamakalimain` after the first registration.
inline constexpr std::string_view kFirstRegistrationDone = "betul";
// Default of both volume settings.
inline constexpr float kDefaultVolume = 1.0f;

}  // namespace game::SettingsKeys
