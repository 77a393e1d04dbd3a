#include "game/autoplay/MenuPilot.h"

#include "engine/core/Log.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/data/SettingsKeys.h"
#include "game/scenes/GameScenes.h"

namespace game {

void MenuPilot::step(sb::World& world, PilotInput& out) {
    (void)out;
    const double now = world.time().unscaledTime;
    if (m_since < 0) m_since = now;
    if (m_started || now - m_since < kLookSeconds) return;
    m_started = true;
    world.settings().setString(SettingsKeys::GameStartData, toJson(m_loadout));
    if (auto r = world.loadScene(std::string(kRunSceneName)); !r)
        sb::Log::error("autoplay: the run scene cannot be loaded: " + r.error().message);
}

}  // namespace game
