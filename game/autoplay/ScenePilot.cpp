/*
 * Gives the pilots a UI object's screen point and a clock for their waits.
 */
#include "game/autoplay/ScenePilot.h"

#include <chrono>

#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace game {

bool screenPointOf(const sb::World& world, std::string_view path, glm::vec2& at) {
    const sb::GameObject* o = world.find(path);
    const sb::UiSystem* ui = sb::UiSystem::find(world);
    if (!o || !ui) return false;
    at = ui->screenPositionOf(*o);
    return true;
}

double wallSeconds() {
    // The clock's epoch is arbitrary, so only differences between readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace game
