#pragma once
// A pilot plays one scene as a child would: each frame it looks at the scene and
// writes the input it wants into a PilotInput. The autoplay's driver makes a fresh
// pilot of the scene's kind when a scene loads and owns it until the next load.
//
// The rule every pilot keeps: it acts only through PilotInput, never by moving
// objects, calling game operations or writing records; what it knows it reads from
// the scene (objects shown, their places, the physics queries).

#include <string_view>

#include <glm/vec2.hpp>

#include "game/autoplay/PilotInput.h"

namespace sb {
class World;
}

namespace game {

class ScenePilot {
public:
    virtual ~ScenePilot() = default;
    // One frame of looking and deciding; called in frame step 4, after the updates.
    virtual void step(sb::World& world, PilotInput& out) = 0;
};

// Where a child would press to hit the active UI object at `path` (the centre of
// its widget on the screen), or nothing when it is not there or not shown.
bool screenPointOf(const sb::World& world, std::string_view path, glm::vec2& at);

// Seconds of the steady wall clock: what waits on the servers or the camera count in,
// as headless frames run flat out and their game time runs ahead.
double wallSeconds();

}  // namespace game
