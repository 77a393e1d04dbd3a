#pragma once
// Payload of the snack pickup message: the value credited and whether it was golden.

#include <cstdint>
#include <tuple>

#include "game/data/JsonFields.h"

namespace game {

struct SunbunItem {
    std::int32_t point = 0;
    bool isGolden = false;

    static constexpr auto fields() {
        return std::tuple{field("point", &SunbunItem::point), field("isGolden", &SunbunItem::isGolden)};
    }
};

}  // namespace game
