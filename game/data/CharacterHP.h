#pragma once
// The character's health during a run: both values start at the picked character's
// HealthPoint; the player controller lowers currentHp and caps healing at maxHP.

#include <tuple>

#include "game/data/JsonFields.h"

namespace game {

struct CharacterHP {
    float currentHp = 0;
    float maxHP = 0;

    static constexpr auto fields() {
        return std::tuple{field("currentHp", &CharacterHP::currentHp), field("maxHP", &CharacterHP::maxHP)};
    }
};

}  // namespace game
