#pragma once
// The rule for user names, one for the game and the reference server: the game
// checks a typed name with it before asking the server, so the player is told what
// is allowed instead of "taken"; the server checks every name it stores with it.
//
// A name is 3 to 20 characters, each a letter A-Z or a-z, a digit 0-9, a space,
// "_", "-" or "."; it does not start or end with a space. Names are unique without
// regard to case (userNameKey). Only ASCII is allowed, so bytes and characters agree.

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

inline constexpr size_t kUserNameMin = 3;
inline constexpr size_t kUserNameMax = 20;

enum class UserNameFault {
    None,          // a valid name
    BadCharacter,  // a character outside the allowed set (also any non-ASCII letter)
    TooShort,      // fewer than kUserNameMin characters
    TooLong,       // more than kUserNameMax characters
    SpaceAtEnd,    // a space first or last
};

// The first fault of `name`, looked for in that order: characters, length, spaces
// at the ends ("Zoë" is a bad character, not a length).
UserNameFault userNameFault(std::string_view name);

// The key that makes a valid name unique: the name in lower case.
std::string userNameKey(std::string_view name);

// The fault as the server says it in its reply ("name must be 3 to 20 characters").
std::string_view userNameReason(UserNameFault fault);

// The fault as the name-entry screen says it to a child: short, in capitals, and
// saying what to do. Empty for None.
std::string_view userNameAdvice(UserNameFault fault);

}  // namespace game
