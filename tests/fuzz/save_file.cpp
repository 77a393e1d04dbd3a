// The local save file: MS-NRBF bytes from the disk, read into an object graph and
// then into the progress record. A graph that reads must be a record that writes
// back to bytes that read to the same record.

#include "tests/fuzz/FuzzCheck.h"

#include "game/data/JsonFields.h"
#include "game/data/Nrbf.h"
#include "game/data/SaveManager.h"

SB_FUZZ_TARGET {
    const std::string_view bytes = sb::fuzz::text(data, size);
    auto graph = game::nrbf::read(bytes);
    auto record = game::SaveManager::deserialize(bytes);
    if (!record) {
        sb::fuzz::check(!record.error().message.empty(), "a refused file has a message");
        return 0;
    }
    sb::fuzz::check(graph.ok(), "a file that gives a record is a readable graph");
    if (!record->has_value()) return 0;  // another root class: not a progress record
    const game::PlayerData& first = **record;
    const std::string written = game::SaveManager::serialize(game::PlayerData::shareListsOf(first));
    auto again = game::SaveManager::deserialize(written);
    sb::fuzz::check(again.ok() && again->has_value(), "a record's own file reads back",
                    again ? std::string_view() : again.error().message);
    // The file never holds the achievements: compare what it does hold.
    game::PlayerData a = first, b = **again;
    a.AchivementUser = b.AchivementUser = std::make_shared<game::PlayerData::Achivement>();
    sb::fuzz::check(game::toJson(a) == game::toJson(b), "a record's own file reads back the same record",
                    game::toJson(a));
    return 0;
}
