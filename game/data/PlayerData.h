#pragma once
// PlayerData: the player's whole progress (characters, power-ups, gadgets, owned
// cards, open areas, lifetime records). The application hub owns the one live
// instance; scenes change it in place; its JSON text travels to the server as Base64.
//
// The five lists and `Collections` are held through shared handles because a record
// made by `shareListsOf` must see (and change) the very same lists as its source; the
// local save file is written from such a record. Ordinary C++ copies are deep copies,
// so passing a record by value never links two records by accident.
//
// Level, health and gadget unlocks are derived from the owned cards by the recount
// operations `UpdateLevel` and `UpdateTools`.
//
// Each record's `saveClass` is its class name in the local save file; its field list
// serves the JSON text and that file alike.

#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/data/GameEnums.h"
#include "game/data/JsonFields.h"

namespace game {

struct PlayerData {
    struct KarakterUnlock {
        std::int32_t Level = 0;         // owned cards of the character, 0..20; 0 = cannot be picked
        std::int32_t Type = 0;          // carried in the save, unused
        std::int32_t TotalScanned = 0;  // new cards registered by the scanner
        float HealthPoint = 0;          // health at the start of a run

        static constexpr std::string_view saveClass = "PlayerData+KarakterUnlock";
        static constexpr auto fields() {
            return std::tuple{field("Level", &KarakterUnlock::Level), field("Type", &KarakterUnlock::Type),
                              field("TotalScanned", &KarakterUnlock::TotalScanned),
                              field("HealthPoint", &KarakterUnlock::HealthPoint)};
        }
    };

    struct PowerupUnlock {
        std::int32_t TypePower = 0;  // 1 = special edition
        bool Unlocked = false;       // only a save from the server can carry true

        static constexpr std::string_view saveClass = "PlayerData+PowerupUnlock";
        static constexpr auto fields() {
            return std::tuple{field("TypePower", &PowerupUnlock::TypePower), field("Unlocked", &PowerupUnlock::Unlocked)};
        }
    };

    struct ToolsUnlock {
        std::int32_t TypeTool = 0;   // 1 = the special-edition card is owned
        bool Unlocked = false;       // at least one card of the gadget is owned
        std::int32_t AddedItem = 0;  // grows by the owned cards on every UpdateTools

        static constexpr std::string_view saveClass = "PlayerData+ToolsUnlock";
        static constexpr auto fields() {
            return std::tuple{field("TypeTool", &ToolsUnlock::TypeTool), field("Unlocked", &ToolsUnlock::Unlocked),
                              field("AddedItem", &ToolsUnlock::AddedItem)};
        }
    };

    // Owned-card flags (1 owned, 0 not), indexed by card number minus the list's first.
    struct CollectionsData {
        std::vector<std::int32_t> Character = std::vector<std::int32_t>(kCharacterCardCount, 0);  // cards 0..119
        std::vector<std::int32_t> Powerup = std::vector<std::int32_t>(kOtherCardCount, 0);        // cards 172..199
        std::vector<std::int32_t> Tools = std::vector<std::int32_t>(kGadgetCardCount, 0);         // cards 120..171

        static constexpr std::string_view saveClass = "PlayerData+CollectionsData";
        static constexpr auto fields() {
            return std::tuple{field("Character", &CollectionsData::Character), field("Powerup", &CollectionsData::Powerup),
                              field("Tools", &CollectionsData::Tools)};
        }
    };

    // Lifetime records; per-area values are [0] Prehistoric, [1] Future, [2] Now.
    struct Achivement {
        std::vector<std::int32_t> collectedSunbun = std::vector<std::int32_t>(2, 0);
        std::vector<std::int32_t> arenaPlayed = std::vector<std::int32_t>(3, 0);
        std::vector<std::int32_t> gadgetUsed = std::vector<std::int32_t>(26, 0);
        std::vector<std::int32_t> playerUsed = std::vector<std::int32_t>(6, 0);
        std::int32_t s_characterCard = 0;
        std::int32_t s_toolsCard = 0;
        std::int32_t s_sideCharactedCard = 0;
        std::int32_t totalDistancePre = 0;
        std::int32_t totalDistanceFuture = 0;
        std::int32_t totalDistanceNow = 0;
        std::int32_t totalSunPre = 0;
        std::int32_t totalSunFuture = 0;
        std::int32_t totalSunNow = 0;
        std::int32_t highestScorePre = 0;
        std::int32_t highestScoreFuture = 0;
        std::int32_t highestScoreNow = 0;

        static constexpr std::string_view saveClass = "PlayerData+Achivement";
        static constexpr auto fields() {
            return std::tuple{field("collectedSunbun", &Achivement::collectedSunbun).fixed(),
                              field("arenaPlayed", &Achivement::arenaPlayed).fixed(),
                              field("gadgetUsed", &Achivement::gadgetUsed).fixed(),
                              field("playerUsed", &Achivement::playerUsed).fixed(),
                              field("s_characterCard", &Achivement::s_characterCard),
                              field("s_toolsCard", &Achivement::s_toolsCard),
                              field("s_sideCharactedCard", &Achivement::s_sideCharactedCard),
                              field("totalDistancePre", &Achivement::totalDistancePre),
                              field("totalDistanceFuture", &Achivement::totalDistanceFuture),
                              field("totalDistanceNow", &Achivement::totalDistanceNow),
                              field("totalSunPre", &Achivement::totalSunPre),
                              field("totalSunFuture", &Achivement::totalSunFuture),
                              field("totalSunNow", &Achivement::totalSunNow),
                              field("highestScorePre", &Achivement::highestScorePre),
                              field("highestScoreFuture", &Achivement::highestScoreFuture),
                              field("highestScoreNow", &Achivement::highestScoreNow)};
        }
    };

    std::shared_ptr<std::vector<KarakterUnlock>> UserCharacter;  // 6 entries, index = ListCharacterEnum
    std::shared_ptr<std::vector<PowerupUnlock>> UserPowerups;    // 10 entries
    std::shared_ptr<std::vector<ToolsUnlock>> UserTools;         // 26 entries, index = gadget id - 1
    std::shared_ptr<CollectionsData> Collections;                // owned cards
    std::shared_ptr<std::vector<std::int32_t>> AreaUnlock;       // 3 entries; 1 open, 0 locked
    std::shared_ptr<Achivement> AchivementUser;                  // empty only in a record from shareListsOf

    // Fresh lists of the stated lengths, all zero, nothing open: the base that a JSON
    // text's absent keys fall back to. Does not log.
    PlayerData();
    // The default progress of a new player: area 0 open, Takumo at level 1 with 100
    // health. Logs "Clear COLLECTABLE". The argument is ignored.
    explicit PlayerData(std::int32_t ignored);

    // Deep copies: the copy owns lists of its own.
    PlayerData(const PlayerData& other);
    PlayerData& operator=(const PlayerData& other);
    PlayerData(PlayerData&&) noexcept = default;
    PlayerData& operator=(PlayerData&&) noexcept = default;

    // A record that shares (does not copy) UserCharacter, UserPowerups, UserTools,
    // Collections and AreaUnlock with `source`, and has no AchivementUser.
    static PlayerData shareListsOf(const PlayerData& source);

    // Recounts Level and HealthPoint of every character from Collections.Character.
    static PlayerData& UpdateLevel(PlayerData& data);
    // Marks gadgets from Collections.Tools; never resets, AddedItem grows every call.
    static PlayerData& UpdateTools(PlayerData& data);

    static constexpr std::string_view saveClass = "PlayerData";
    static constexpr auto fields() {
        return std::tuple{field("UserCharacter", &PlayerData::UserCharacter),
                          field("UserPowerups", &PlayerData::UserPowerups),
                          field("UserTools", &PlayerData::UserTools),
                          field("Collections", &PlayerData::Collections),
                          field("AreaUnlock", &PlayerData::AreaUnlock),
                          field("AchivementUser", &PlayerData::AchivementUser).nullableInSave()};
    }
};

}  // namespace game
