/*
 * Turns a card number into its kind, its name and its tracker name, using thresholds, small tables
 * and integer division rather than one entry per card. cardKindOf picks the band and cardNameOf
 * applies that band's naming rule. The list functions run the same lookup over all the card
 * numbers, so they agree with the single lookups.
 */
#include "game/scan/CardCatalogue.h"

#include <array>
#include <cstdio>

#include "game/world/ToolNames.h"

namespace game {

namespace {

constexpr std::array<const char*, kCharacterCount> kCharacters = {"Takumo", "Koruma", "Merisa",
                                                                  "Bronto", "Fizzel", "Pirika"};

// The side characters in ListPowerupEnum order, with the first card of each; the
// last group ends at card 199.
struct SideGroup {
    const char* name;
    int firstCard;
};
constexpr std::array<SideGroup, kPowerupCount> kSides = {{{"Lulabel", 172},
                                                          {"MamaTakumo", 176},
                                                          {"PapaTakumo", 178},
                                                          {"MamaMerisa", 182},
                                                          {"MamaBronto", 184},
                                                          {"MamaFizzel", 188},
                                                          {"Teacher", 190},
                                                          {"Grumbold", 194},
                                                          {"Nexley", 196},
                                                          {"Smartello", 198}}};

}  // namespace

// Tests the highest band first, so each test needs only a lower bound. There is no range check: a
// negative number counts as Karakter and one past the last card as Other.
CardType cardKindOf(int id) {
    if (id >= kFirstOtherCard) return CardType::Other;
    if (id >= kFirstGadgetCard) return CardType::Tools;
    return CardType::Karakter;
}

std::string cardNameOf(int id) {
    if (id < 0 || id >= kCardCount) return {};
    switch (cardKindOf(id)) {
        case CardType::Karakter: return kCharacters[static_cast<size_t>(id / kCardsPerCharacter)];
        case CardType::Tools: return toolName(static_cast<ListToolsEnum>((id - kFirstGadgetCard) / 2 + 1));
        case CardType::Other: break;
    }
    // The last group starting at or below id wins, so kSides must stay in ascending order: 180
    // passes 172, 176 and 178 but not 182, which gives PapaTakumo.
    const char* name = kSides[0].name;
    for (const SideGroup& g : kSides)
        if (id >= g.firstCard) name = g.name;
    return name;
}

std::string trackableNameOf(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "card_%03d", id);
    return text;
}

namespace {
std::vector<std::string> namesOf(CardType kind) {
    std::vector<std::string> out;
    // Comparing with the last name alone relies on cards that share a name being consecutive.
    for (int id = 0; id < kCardCount; ++id)
        if (cardKindOf(id) == kind && (out.empty() || out.back() != cardNameOf(id))) out.push_back(cardNameOf(id));
    return out;
}
}  // namespace

const std::vector<std::string>& characterCardNames() {
    // Built on the first call and then kept, so the returned reference stays valid.
    static const std::vector<std::string> names = namesOf(CardType::Karakter);
    return names;
}
const std::vector<std::string>& toolCardNames() {
    static const std::vector<std::string> names = namesOf(CardType::Tools);
    return names;
}
const std::vector<std::string>& otherCardNames() {
    static const std::vector<std::string> names = namesOf(CardType::Other);
    return names;
}

}  // namespace game
