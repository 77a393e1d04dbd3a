#pragma once
// The loadout chosen in the main menu. Reaches the run as JSON under the stored
// setting "GameStartData"; parked under "UserSelection" while the card scanner is open.

#include <cstdint>
#include <tuple>
#include <vector>

#include "game/data/JsonFields.h"

namespace game {

struct PlayerSelectionDetail {
    std::int32_t character_Id = 0;                // ListCharacterEnum value
    std::int32_t character_Level = 0;             // the character's Level when picked
    std::vector<std::int32_t> selection_tools;    // gadget ids in the order chosen, at most 3
    std::vector<bool> selectionTools_specials;    // parallel: the gadget's TypeTool was 1
    std::int32_t selectionArea = 0;               // area index

    static constexpr auto fields() {
        return std::tuple{field("character_Id", &PlayerSelectionDetail::character_Id),
                          field("character_Level", &PlayerSelectionDetail::character_Level),
                          field("selection_tools", &PlayerSelectionDetail::selection_tools),
                          field("selectionTools_specials", &PlayerSelectionDetail::selectionTools_specials),
                          field("selectionArea", &PlayerSelectionDetail::selectionArea)};
    }
};

}  // namespace game
