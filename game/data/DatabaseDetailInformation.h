/*
 * Defines plain records whose fields() lists tie JSON keys to members, which is what the shared
 * JSON reader and writer work from. The outer records hold lists, so reading one descends into
 * each entry in turn. No list here is marked fixed, so its length comes from the text, and code
 * that indexes by position must check the size first.
 */
#pragma once
// Content texts of one language, read by the hub from a JSON text file. Entries are
// looked up by position (gadget id - 1, power-up index), never by their id fields.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game/data/JsonFields.h"

namespace game {

struct KarakterDetail {
    std::string Name;
    std::int32_t Id = 0;

    static constexpr auto fields() {
        return std::tuple{field("Name", &KarakterDetail::Name), field("Id", &KarakterDetail::Id)};
    }
};

struct PowerupDetail {
    std::string Name;
    std::int32_t id = 0;
    bool isSpecial = false;
    std::string Normal_Desc;
    std::string Special_Desc;

    // Keys match by exact case: this record uses "id" where KarakterDetail uses "Id". A misspelt
    // key is ignored as unknown, and the member silently keeps its default.
    static constexpr auto fields() {
        return std::tuple{field("Name", &PowerupDetail::Name), field("id", &PowerupDetail::id),
                          field("isSpecial", &PowerupDetail::isSpecial), field("Normal_Desc", &PowerupDetail::Normal_Desc),
                          field("Special_Desc", &PowerupDetail::Special_Desc)};
    }
};

struct ToolsDetail {
    std::string Name;
    std::string Code_id;  // sprite name of the gadget's icon
    std::int32_t ToolId = 0;
    std::string Normal_Desc;
    std::string Special_Desc;

    static constexpr auto fields() {
        return std::tuple{field("Name", &ToolsDetail::Name), field("Code_id", &ToolsDetail::Code_id),
                          field("ToolId", &ToolsDetail::ToolId), field("Normal_Desc", &ToolsDetail::Normal_Desc),
                          field("Special_Desc", &ToolsDetail::Special_Desc)};
    }
};

// A null element in one of these arrays becomes a default entry instead of being dropped, so the
// entries after it keep their positions.
struct DatabaseDetailInformation {
    std::vector<KarakterDetail> databaseKarakter;
    std::vector<PowerupDetail> databasePowerupCard;
    std::vector<ToolsDetail> databaseTools;

    static constexpr auto fields() {
        return std::tuple{field("databaseKarakter", &DatabaseDetailInformation::databaseKarakter),
                          field("databasePowerupCard", &DatabaseDetailInformation::databasePowerupCard),
                          field("databaseTools", &DatabaseDetailInformation::databaseTools)};
    }
};

struct DatabaseInformation {
    std::vector<std::string> powerup_des;

    static constexpr auto fields() { return std::tuple{field("powerup_des", &DatabaseInformation::powerup_des)}; }
};

}  // namespace game
