#pragma once
// The 200 printed cards as the scan scene configures them: each number's kind and
// name (the name its model's content key is made of), the trackable name the
// tracker reports it by, and the three name lists the scanner looks names up in.
// Pure functions over fixed tables; the printed set uses the same numbering
// (characters 0..119, twenty each; gadgets 120..171, two each; side characters
// 172..199 in groups of two or four).

#include <string>
#include <vector>

#include "game/data/GameEnums.h"

namespace game {

// The kind of card `id` (0..199): Karakter, Tools or Other.
CardType cardKindOf(int id);
// The card's name: the character ("Takumo"), the gadget ("WarpGate", both editions)
// or the side character ("Lulabel"); empty outside 0..199.
std::string cardNameOf(int id);
// The name the tracker knows the card by: "card_" and the number in three digits.
std::string trackableNameOf(int id);

// The names of each kind, without repeats, in card order.
const std::vector<std::string>& characterCardNames();
const std::vector<std::string>& toolCardNames();
const std::vector<std::string>& otherCardNames();

}  // namespace game
