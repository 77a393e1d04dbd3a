/*
 * Settles the delay at wake-up, so start can schedule StartDestroy by name, which destroys the
 * whole object.
 */
#include "game/world/AutoDestroyParticle.h"

#include "engine/core/World.h"

namespace game {

void AutoDestroyParticle::awake() {
    if (timeDelay == 0) timeDelay = kDefaultDelay;
}

void AutoDestroyParticle::start() { invoke("StartDestroy", timeDelay); }

void AutoDestroyParticle::StartDestroy() { world().destroy(&gameObject()); }

}  // namespace game
