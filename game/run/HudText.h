#pragma once
// Number texts of the run's HUD and logs: a fixed count of decimals ("F1" / "F0"
// style) and the shortest text that reads back as the same float.

#include <charconv>
#include <cstdio>
#include <string>

namespace game::hud {

// `value` with exactly `decimals` decimals (12.46 with 1 reads "12.5").
inline std::string fixed(float value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

// The shortest text that reads back as `value` ("60", "59.75").
inline std::string plainNumber(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace game::hud
