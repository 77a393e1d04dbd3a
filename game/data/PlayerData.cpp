/*
 * Builds and copies the player's progress, and derives character levels, health and gadget unlocks
 * from the owned-card flags. Copying clones the list behind each handle, while one factory passes
 * on the source's own handles instead. Both recounts change the record they are given and return a
 * reference to it; the level recount starts from zero, the gadget recount adds to what is already
 * there.
 */
#include "game/data/PlayerData.h"

#include <charconv>
#include <string>

#include "engine/core/Log.h"

namespace game {

namespace {

// An empty handle stays empty, so copying a record without AchivementUser does not invent one.
template <class T>
std::shared_ptr<T> deepCopy(const std::shared_ptr<T>& p) {
    return p ? std::make_shared<T>(*p) : nullptr;
}

// Numbers in log lines read as people write them: 120, 122.5.
std::string numberText(float value) {
    char buffer[32];
    // to_chars gives the shortest text that reads back as the same float and adds no terminator,
    // hence the string built from both ends.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::to_string(value);
}

constexpr float kHealthBonus[5] = {5, 10, 15, 20, 25};  // by position in a group of five cards

}  // namespace

PlayerData::PlayerData()
    : UserCharacter(std::make_shared<std::vector<KarakterUnlock>>(kCharacterCount)),
      UserPowerups(std::make_shared<std::vector<PowerupUnlock>>(kPowerupCount)),
      UserTools(std::make_shared<std::vector<ToolsUnlock>>(kGadgetCount)),
      Collections(std::make_shared<CollectionsData>()),
      AreaUnlock(std::make_shared<std::vector<std::int32_t>>(kAreaCount, 0)),
      AchivementUser(std::make_shared<Achivement>()) {}

PlayerData::PlayerData(std::int32_t /*ignored*/) : PlayerData() {
    (*AreaUnlock)[0] = 1;  // the Prehistoric Era is open from the start
    sb::Log::info("Clear COLLECTABLE");
    (*UserCharacter)[0].Level = 1;
    (*UserCharacter)[0].HealthPoint = 100;
}

PlayerData::PlayerData(const PlayerData& other)
    : UserCharacter(deepCopy(other.UserCharacter)),
      UserPowerups(deepCopy(other.UserPowerups)),
      UserTools(deepCopy(other.UserTools)),
      Collections(deepCopy(other.Collections)),
      AreaUnlock(deepCopy(other.AreaUnlock)),
      AchivementUser(deepCopy(other.AchivementUser)) {}

PlayerData& PlayerData::operator=(const PlayerData& other) {
    // The copy is completed in a temporary before its handles are moved in, so a failed allocation
    // leaves the target as it was.
    if (this != &other) *this = PlayerData(other);
    return *this;
}

PlayerData PlayerData::shareListsOf(const PlayerData& source) {
    PlayerData shared;
    shared.UserCharacter = source.UserCharacter;
    shared.UserPowerups = source.UserPowerups;
    shared.UserTools = source.UserTools;
    shared.Collections = source.Collections;
    shared.AreaUnlock = source.AreaUnlock;
    shared.AchivementUser = nullptr;
    // Returning the local elides or moves it; a copy here would clone the lists and end the
    // sharing.
    return shared;
}

// A save whose lists break the 20-slots-per-character ratio is recounted as far as
// both lists reach, then the walk stops with a warning: nothing past either end is
// read or written.
PlayerData& PlayerData::UpdateLevel(PlayerData& data) {
    if (!data.UserCharacter) data.UserCharacter = std::make_shared<std::vector<KarakterUnlock>>(kCharacterCount);
    auto& characters = *data.UserCharacter;
    static const std::vector<std::int32_t> kNoCards;
    // Without Collections the loop over the cards is skipped, and only the first character gets a
    // level, from the fallback at the end.
    const auto& cards = data.Collections ? data.Collections->Character : kNoCards;
    const size_t n = cards.size();

    for (auto& character : characters) {
        character.Level = 0;
        character.HealthPoint = 0;
    }

    size_t c = 0;
    size_t p = 0;
    float h = 100;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && i % kCardsPerCharacter == 0) {
            ++c;
            h = 100;
        }
        // Twenty is a multiple of five, so the bonus position also restarts with each new
        // character. Slot 27 belongs to character 1 at position 2, worth 15.
        if (i > 0 && i % 5 == 0) p = 0;
        if (c >= characters.size()) {
            sb::Log::warning("UpdateLevel: Collections.Character has " + std::to_string(n) + " slots but UserCharacter has " +
                             std::to_string(characters.size()) + " entries; cards from slot " + std::to_string(i) +
                             " on were not counted");
            break;
        }
        // Health adds up across the groups of one character: owning just slots 0 and 6 gives 100 +
        // 5 + 10 = 115 at level 2. A character without cards skips these writes and keeps the
        // zeros set above.
        if (cards[i] == 1) {
            h += kHealthBonus[p];
            sb::Log::info("UPDATE PLAYER HP " + numberText(h) + " with id " + std::to_string(i) + " characterID " +
                          std::to_string(c));
            characters[c].HealthPoint = h;
            characters[c].Level += 1;
        }
        ++p;
    }

    // Must follow the count, which would otherwise add to this default level.
    if (!characters.empty() && characters[0].Level == 0) {
        sb::Log::info("TAKUMO LEVEL 0 SET DEFAULT 1");
        characters[0].Level = 1;
        characters[0].HealthPoint = 100;
    }
    return data;
}

// Same policy as UpdateLevel for a save that breaks the two-cards-per-gadget ratio.
PlayerData& PlayerData::UpdateTools(PlayerData& data) {
    if (!data.UserTools) data.UserTools = std::make_shared<std::vector<ToolsUnlock>>(kGadgetCount);
    auto& tools = *data.UserTools;
    static const std::vector<std::int32_t> kNoCards;
    const auto& cards = data.Collections ? data.Collections->Tools : kNoCards;

    for (size_t j = 0; j < cards.size(); ++j) {
        // Slots 6 and 7 both map to entry 3; the odd one also sets TypeTool.
        if (j / 2 >= tools.size()) {
            sb::Log::warning("UpdateTools: Collections.Tools has " + std::to_string(cards.size()) +
                             " slots but UserTools has " + std::to_string(tools.size()) + " entries; cards from slot " +
                             std::to_string(j) + " on were not counted");
            break;
        }
        if (cards[j] != 1) continue;
        sb::Log::info("ID " + std::to_string(j) + " IS TRUE!");
        auto& tool = tools[j / 2];
        tool.Unlocked = true;
        tool.AddedItem += 1;
        if (j % 2 == 1) tool.TypeTool = 1;
    }
    return data;
}

}  // namespace game
