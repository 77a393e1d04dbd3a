/*
 * Judges a user name, folds it to the key that decides uniqueness, and words the verdict for two
 * audiences. userNameFault runs first; its result feeds userNameReason or userNameAdvice, and
 * userNameKey is meant for a name that has passed.
 */
#include "game/data/UserName.h"

namespace game {

namespace {
// Written as plain ranges instead of isalpha, so the locale has no say and the bytes of a
// non-ASCII letter fall outside them all.
bool allowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
           c == '-' || c == '.';
}
}  // namespace

UserNameFault userNameFault(std::string_view name) {
    for (char c : name)
        if (!allowed(c)) return UserNameFault::BadCharacter;
    if (name.size() < kUserNameMin) return UserNameFault::TooShort;
    if (name.size() > kUserNameMax) return UserNameFault::TooLong;
    // front() and back() need a non-empty string; the length test above guarantees it.
    if (name.front() == ' ' || name.back() == ' ') return UserNameFault::SpaceAtEnd;
    return UserNameFault::None;
}

std::string userNameKey(std::string_view name) {
    std::string key(name);
    // "Ana-1" and "ANA-1" both give "ana-1".
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string_view userNameReason(UserNameFault fault) {
    switch (fault) {
        case UserNameFault::None: return {};
        case UserNameFault::BadCharacter: return "name may hold only letters A-Z, digits, space, _ - and .";
        case UserNameFault::TooShort:
        case UserNameFault::TooLong: return "name must be 3 to 20 characters";
        case UserNameFault::SpaceAtEnd: return "name must not start or end with a space";
    }
    return {};
}

std::string_view userNameAdvice(UserNameFault fault) {
    // The notice label does not wrap: each text fits the name panel on one line.
    switch (fault) {
        case UserNameFault::None: return {};
        case UserNameFault::BadCharacter: return "USE ONLY A-Z, 0-9, SPACE, _ - OR .";
        case UserNameFault::TooShort: return "USE AT LEAST 3 LETTERS OR NUMBERS";
        case UserNameFault::TooLong: return "USE AT MOST 20 LETTERS OR NUMBERS";
        case UserNameFault::SpaceAtEnd: return "NO SPACE AT THE START OR END, PLEASE";
    }
    return {};
}

}  // namespace game
