/*
 * Decides what one scan changes and writes it straight into the records passed in. applyCardRules
 * checks the kind first, then looks up the card's collection slot, and only then branches: gadget
 * and side-character cards go through applyDaily with their daily key, while character cards have
 * no daily limit. A slot of 0 means not collected yet, and collecting sets it to 1.
 */
#include "game/scan/CardRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "engine/core/Log.h"

namespace game {

// Card 171 gives 51 / 2 + 1 = 26, one below the first side-character key, so both kinds can share
// the scanDailyToolsnSide list without clashing.
int toolsDailyKey(int id) {
    if (id == kFirstGadgetCard) return 0;
    return (id - kFirstGadgetCard) / 2 + 1;
}

int otherDailyKey(int id) {
    // The first card number above each group, with the group's key.
    constexpr std::array<std::pair<int, int>, 10> kGroups = {
        {{176, 27}, {178, 28}, {182, 29}, {184, 30}, {188, 31}, {190, 32}, {194, 33}, {196, 34}, {198, 35}, {200, 36}}};
    // The bounds are exclusive and ascending, so the first one above id decides: 180 is not below
    // 178 but is below 182, which gives 29.
    for (const auto& [end, key] : kGroups)
        if (id < end) return key;
    return 0;
}

std::string cardModelKey(CardType kind, const std::string& nameData) {
    if (kind == CardType::Tools) return nameData;
    std::string key = "M_" + nameData;
    // Taking unsigned char keeps toupper defined for bytes above 127. Takumo becomes M_TAKUMO.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

namespace {

// The collection slot of card `id` of `kind`, or null when the record has no such slot.
std::int32_t* collectionSlot(PlayerData& player, int id, CardType kind) {
    if (!player.Collections) return nullptr;
    // Gives a pointer into the record's own list, so writing through it changes the player's
    // progress. It holds only until that list is resized.
    auto slot = [](std::vector<std::int32_t>& list, int index) -> std::int32_t* {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
    };
    switch (kind) {
        case CardType::Karakter: return id < kCharacterCardCount ? slot(player.Collections->Character, id) : nullptr;
        case CardType::Tools:
            return id < kFirstOtherCard ? slot(player.Collections->Tools, id - kFirstGadgetCard) : nullptr;
        case CardType::Other: return slot(player.Collections->Powerup, id - kFirstOtherCard);
    }
    return nullptr;
}

// Gadget and side-character cards: once a day by key, then collected if new.
CardRulesResult applyDaily(std::int32_t& slot, DailyTask::MissionDetail* today, int key, const char* kindWord,
                           const char* perDay) {
    if (today) {
        auto& scanned = today->scanDailyToolsnSide;
        if (std::find(scanned.begin(), scanned.end(), key) != scanned.end()) {
            sb::Log::info(std::string(kindWord) + " ID " + std::to_string(key) + " already scanned! Only 1 " + perDay +
                          " scan per day");
            return {ScanVerdict::ScannedToday, key};
        }
        // Recorded before the collection check, so scanning an already collected card also uses up
        // its key for the day.
        scanned.push_back(key);
    } else {
        sb::Log::warning("Card scanner: the day's progress was not loaded at start, so today's scans of key " +
                         std::to_string(key) + " cannot be counted; the card is judged without the daily limit");
    }
    if (slot != 0) return {ScanVerdict::KnownCard, key};
    slot = 1;
    return {ScanVerdict::NewCard, key};
}

}  // namespace

CardRulesResult applyCardRules(PlayerData& player, DailyTask::MissionDetail* today, CardType selected, int id,
                               CardType kind) {
    if (kind != selected) {
        sb::Log::info("NOT TYPE CARD!");
        return {ScanVerdict::WrongKind};
    }
    std::int32_t* slot = collectionSlot(player, id, kind);
    if (!slot) {
        sb::Log::error("Card scanner: card " + std::to_string(id) + " is not a card of its kind (" +
                       std::to_string(static_cast<int>(kind)) +
                       ") or the progress record has no slot for it; check the card's id and typeCard");
        return {ScanVerdict::BadNumber};
    }
    switch (kind) {
        case CardType::Other: return applyDaily(*slot, today, otherDailyKey(id), "OTHER", "OTHERS");
        case CardType::Tools: return applyDaily(*slot, today, toolsDailyKey(id), "TOOLS", "tools");
        case CardType::Karakter: break;
    }
    if (*slot != 0) return {ScanVerdict::KnownCard};
    sb::Log::info("UPDATE DATA NEED TO UNLOCK MARKER!");
    *slot = 1;
    // Only a newly collected card gets here, so a rescan does not raise TotalScanned. Card 45
    // counts for character 45 / 20 = 2; a record without that character still keeps the card.
    const size_t character = static_cast<size_t>(id / kCardsPerCharacter);
    if (player.UserCharacter && character < player.UserCharacter->size())
        ++(*player.UserCharacter)[character].TotalScanned;
    return {ScanVerdict::NewCard};
}

}  // namespace game
