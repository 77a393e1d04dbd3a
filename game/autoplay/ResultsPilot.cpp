#include "game/autoplay/ResultsPilot.h"

#include "engine/core/World.h"
#include "engine/web/WebClient.h"
#include "game/run/ResultManager.h"

namespace game {

void ResultsPilot::step(sb::World& world, PilotInput& out) {
    const double now = world.time().unscaledTime;
    // The give-up wait is the wall clock's: headless frames run flat out, while the
    // server's answers take real time.
    const double wall = wallSeconds();
    if (m_since < 0) {
        m_since = now;
        m_wallSince = wall;
    }
    const sb::WebClient* web = world.subsystem<sb::WebClient>();
    m_quiet = web && web->inFlight() > 0 ? 0 : m_quiet + 1;
    const ResultManager* results = world.findObjectOfType<ResultManager>();
    const bool counting = results && results->onCalculated;
    if (now - m_since < kLookSeconds || counting) return;
    if (m_quiet < kQuietFrames && wall - m_wallSince < kGiveUpWaitingSeconds) return;
    if (m_pressedAt >= 0 && now - m_pressedAt < kRetrySeconds) return;
    glm::vec2 at;
    if (!screenPointOf(world, "Canvas/ContinueButton", at)) return;
    out.tap(at);
    m_pressedAt = now;
}

}  // namespace game
