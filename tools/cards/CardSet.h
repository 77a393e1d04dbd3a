#pragma once
// What each of the 200 printed cards is: its kind, whose card it is, its name and
// its place in its group. One table for the art, the pages and the tests, so the
// numbering the scanner and the progress record use is written down once here.

#include <string>

#include "game/data/GameEnums.h"

namespace cards {

enum class Kind { Character, Gadget, Side };

struct CardInfo {
    int number = 0;
    Kind kind = Kind::Character;
    int owner = 0;        // character index 0..5, gadget id 1..26, or side character 1..10
    std::string name;     // as the name banner prints it: upper case, words apart ("MAMA TAKUMO")
    int place = 0;        // 0-based place within the owner's cards
    int groupSize = 0;    // how many cards the owner has (20, 2, or 2..4)
    bool special = false; // a gadget's special edition (odd numbers)
};

// The card with the given number; number must be within 0..kCardCount-1.
CardInfo cardInfo(int number);

// The side character's enumeration name ("Lulabel" ... "Smartello"), 1..10.
const char* sideName(int side);

// The first card number of a side character (1..10) and how many it has.
int sideFirstCard(int side);
int sideCardCount(int side);

}  // namespace cards
