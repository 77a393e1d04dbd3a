#pragma once
// The ListToolsEnum names as text: log lines name gadgets by them, and each gadget's
// model is content under its name ("WarpGate" ... "MedPack").

#include <string>

#include "game/data/GameEnums.h"

namespace game {

// "None", "WarpGate" ... "SPEEDUPSPECIAL"; the number as text for a value outside the enumeration.
std::string toolName(ListToolsEnum tool);

}  // namespace game
