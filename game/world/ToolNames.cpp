/*
 * Looks up a gadget's name by its enum value in a fixed table, with the number as the fallback
 * text.
 */
#include "game/world/ToolNames.h"

#include <array>
#include <string_view>

#include <string>

namespace game {

namespace {
// The position is the enum value, so the order must follow ListToolsEnum: BlastTube sits at 18,
// and 28 is the first value printed as a number.
constexpr std::array<std::string_view, 28> kNames = {
    "None",       "WarpGate",   "GrowBeam",  "ClockBeam",  "ShadowKit", "SteamSuit",  "BandBox",
    "EndlessRope", "HeliCap",   "GrabSack",  "PillowMitt", "TinyBeam",  "UndoWheel",  "TwinDrop",
    "CopyPane",   "SparkBlade", "MightMitt", "BreezeBox",  "BlastTube", "PathSprite", "CallLedger",
    "DigClaws",   "PauseTap",   "TitanBot",  "LongReach",  "FlipCape",  "MedPack",    "SPEEDUPSPECIAL",
};
}  // namespace

std::string toolName(ListToolsEnum tool) {
    const auto i = static_cast<int>(tool);
    if (i < 0 || i >= static_cast<int>(kNames.size())) return std::to_string(i);  // as an enum prints an unnamed value
    return std::string(kNames[static_cast<size_t>(i)]);
}

}  // namespace game
