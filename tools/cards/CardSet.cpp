/*
 * Turns a card number into a description of the card by finding which of three consecutive number
 * ranges it falls in. Characters and gadgets have groups of equal size, so cardInfo divides to
 * find owner and place; side characters have groups of two or four and are looked up in a table.
 * Side characters count from 1 but the table is indexed from 0, so the accessors subtract one and
 * do not check the range.
 */
#include "tools/cards/CardSet.h"

#include <cassert>
#include <cctype>

#include "game/world/ToolNames.h"

namespace cards {

namespace {

struct SideGroup {
    const char* name;
    int first, count;
};

// Their cards follow the scanner's once-a-day groups, one group per side character.
constexpr SideGroup kSides[] = {
    {"Lulabel", 172, 4},    {"MamaTakumo", 176, 2}, {"PapaTakumo", 178, 4}, {"MamaMerisa", 182, 2},
    {"MamaBronto", 184, 4}, {"MamaFizzel", 188, 2}, {"Teacher", 190, 4},    {"Grumbold", 194, 2},
    {"Nexley", 196, 2},     {"Smartello", 198, 2},
};
// cardInfo searches sides 1 to kPowerupCount through this table, so a row more or less must stop
// the build.
static_assert(sizeof(kSides) / sizeof(kSides[0]) == game::kPowerupCount);

// "MamaTakumo" -> "MAMA TAKUMO": a word break before each capital that follows a small letter.
std::string bannerName(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The character functions need a non-negative value, which a plain char may not hold.
        const auto c = static_cast<unsigned char>(s[i]);
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(s[i - 1]))) out += ' ';
        out += static_cast<char>(std::toupper(c));
    }
    return out;
}

}  // namespace

const char* sideName(int side) { return kSides[side - 1].name; }
int sideFirstCard(int side) { return kSides[side - 1].first; }
int sideCardCount(int side) { return kSides[side - 1].count; }

CardInfo cardInfo(int number) {
    assert(number >= 0 && number < game::kCardCount);
    CardInfo c;
    c.number = number;
    if (number < game::kFirstGadgetCard) {
        c.kind = Kind::Character;
        c.owner = number / game::kCardsPerCharacter;
        c.name = std::string(game::characterDisplayName(static_cast<game::ListCharacterEnum>(c.owner)));
        c.place = number % game::kCardsPerCharacter;
        c.groupSize = game::kCardsPerCharacter;
    } else if (number < game::kFirstOtherCard) {
        c.kind = Kind::Gadget;
        // Two numbers per gadget and ids from 1: offsets 0 and 1 give gadget 1, offsets 2 and 3
        // give gadget 2.
        c.owner = (number - game::kFirstGadgetCard) / 2 + 1;
        c.name = bannerName(game::toolName(static_cast<game::ListToolsEnum>(c.owner)));
        c.place = (number - game::kFirstGadgetCard) % 2;
        c.groupSize = 2;
        c.special = c.place == 1;
    } else {
        c.kind = Kind::Side;
        // The rows cover 172 to 199 without a gap, so an owner is found: 177 falls in 176..177,
        // which gives side 2, place 1. A gap would leave owner at 0, and sideName would then read
        // before the table.
        for (int s = 1; s <= game::kPowerupCount; ++s)
            if (number >= sideFirstCard(s) && number < sideFirstCard(s) + sideCardCount(s)) c.owner = s;
        c.name = bannerName(sideName(c.owner));
        c.place = number - sideFirstCard(c.owner);
        c.groupSize = sideCardCount(c.owner);
    }
    return c;
}

}  // namespace cards
