// The user-name rule shared by the name-entry screen and the server.
#include "game/data/UserName.h"

#include <gtest/gtest.h>

namespace {

using game::UserNameFault;

// Runs the user-name check over a table of names and tests the lower-cased key. Each row gives the
// one fault expected, and the advice text must be empty exactly when there is none. Where a name
// breaks several rules the first check wins: the 21-byte name with the two-byte letter would also
// be too long, yet it must report BadCharacter.
TEST(UserName, FaultsInTheOrderCharactersLengthEnds) {
    struct Case {
        std::string name;
        UserNameFault fault;
    };
    const Case cases[] = {
        {"Bunny", UserNameFault::None},
        {"abc", UserNameFault::None},
        {"Mr. Hop_2-go", UserNameFault::None},
        {std::string(20, 'z'), UserNameFault::None},
        {"ab", UserNameFault::TooShort},
        {std::string(21, 'z'), UserNameFault::TooLong},
        {"Zo\xc3\xab", UserNameFault::BadCharacter},        // "Zoë": a letter, but not A-Z
        {"Zo\xc3\xab" + std::string(17, 'e'), UserNameFault::BadCharacter},  // 20 characters, 21 bytes
        {"bob!", UserNameFault::BadCharacter},
        {"a'b", UserNameFault::BadCharacter},
        {"x\ty", UserNameFault::BadCharacter},
        {" lead", UserNameFault::SpaceAtEnd},
        {"trail ", UserNameFault::SpaceAtEnd},
        {"   ", UserNameFault::SpaceAtEnd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::userNameFault(c.name), c.fault) << '"' << c.name << '"';
        EXPECT_EQ(game::userNameAdvice(c.fault).empty(), c.fault == UserNameFault::None) << '"' << c.name << '"';
    }
}

// Only letter case is folded; the dot, space and underscore stay in the key.
TEST(UserName, KeyIgnoresCase) {
    EXPECT_EQ(game::userNameKey("Mr. Hop_2"), "mr. hop_2");
    EXPECT_EQ(game::userNameKey("BUNNY"), game::userNameKey("bunny"));
}

}  // namespace
