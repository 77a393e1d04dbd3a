#pragma once
// One finished run. The run manager stores it as JSON under the stored setting
// "ResultGame"; the results screen and the score upload read it.

#include <cstdint>
#include <tuple>

#include "game/data/JsonFields.h"

namespace game {

struct ResultDataGame {
    std::int32_t areaid = 0;           // area index of the run
    std::int32_t totalScore = 0;
    float totalDistance = 0;
    std::int32_t characterId = 0;      // ListCharacterEnum value
    std::int64_t durationPlay = 0;     // carried, never filled
    std::int32_t totalSunbun = 0;      // ordinary snacks
    std::int32_t totalGoldSunbun = 0;  // golden snacks
    std::int32_t usedGadget = 0;       // gadget uses during the run
    bool isNewHighscore = false;       // carried, never filled

    static constexpr auto fields() {
        return std::tuple{field("areaid", &ResultDataGame::areaid),
                          field("totalScore", &ResultDataGame::totalScore),
                          field("totalDistance", &ResultDataGame::totalDistance),
                          field("characterId", &ResultDataGame::characterId),
                          field("durationPlay", &ResultDataGame::durationPlay),
                          field("totalSunbun", &ResultDataGame::totalSunbun),
                          field("totalGoldSunbun", &ResultDataGame::totalGoldSunbun),
                          field("usedGadget", &ResultDataGame::usedGadget),
                          field("isNewHighscore", &ResultDataGame::isNewHighscore)};
    }
};

}  // namespace game
