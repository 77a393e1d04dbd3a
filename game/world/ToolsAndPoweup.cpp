#include "game/world/ToolsAndPoweup.h"

#include <string>

#include "engine/core/Log.h"

namespace game {

void ToolsAndPoweup::SelectedToolsChoice(int index) {
    sb::Log::warning("ToolsAndPoweup: the three-gadget choice is not built yet (chosen index " + std::to_string(index) +
                     " ignored)");
}

}  // namespace game
