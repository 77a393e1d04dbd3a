#pragma once
// How the world looks around what is drawn: the sky behind it (a gradient from the
// horizon up to the zenith, with a soft sun where the light comes from), the fog that
// fades distant surfaces into the horizon, and the light that falls everywhere.
//
// Owned by the World as a subsystem (renderSettings(world) adds one with the
// defaults on first use). Scene builders set it for their scene (each era its own
// palette); it stays as set until changed, also across scene loads, so a scene that
// wants its own look sets it while it is built. The drawing code reads it every
// frame, so a change shows from the next frame on. Plain data, main thread only.
//
// The functions below are the formulas the drawing code uses, so tests (and game
// code that wants a matching colour, e.g. a fade to the horizon) get the same values.

#include <glm/glm.hpp>

#include "engine/core/Subsystem.h"

namespace sb {

class World;

class RenderSettings final : public Subsystem {
public:
    // --- sky (drawn behind everything by a camera that clears to the sky) ---
    glm::vec3 skyZenith{0.30f, 0.58f, 0.95f};   // straight up
    glm::vec3 skyHorizon{0.72f, 0.87f, 1.0f};   // at and below the horizon
    glm::vec3 sunColor{1.0f, 0.96f, 0.78f};
    float sunSize = 2.5f;  // angular radius of the sun's disc, degrees; 0: no sun

    // --- fog: surfaces fade into fogColor between fogStart and fogEnd units from the camera ---
    glm::vec3 fogColor{0.72f, 0.87f, 1.0f};  // the horizon's colour, so far land melts into the sky
    float fogStart = 60;
    float fogEnd = 220;  // at or below fogStart: no fog

    // --- light ---
    glm::vec3 ambient{0.42f, 0.45f, 0.52f};  // added to the directional light on lit surfaces
    // The sunlight used while the scene has no enabled directional Light (one that is
    // there wins, with its own direction, colour and intensity).
    glm::vec3 lightDirection{-0.35f, -0.8f, 0.5f};  // the way the light travels (normalised when used)
    glm::vec3 lightColor{0.85f, 0.83f, 0.78f};       // colour times intensity; 0: none

    bool fogEnabled() const { return fogEnd > fogStart; }
    // How much of the fog colour a surface this far from the camera takes: 0 up to
    // fogStart, 1 from fogEnd on, an S-curve between (no hard line where fog begins).
    float fogFactor(float distance) const;
    glm::vec3 applyFog(const glm::vec3& colour, float distance) const;

    // The sky's colour seen along `direction` (world, any length) with the sun in the
    // direction `towardsSun` (any length; zero: no sun).
    glm::vec3 skyColor(const glm::vec3& direction, const glm::vec3& towardsSun) const;
    // The sky's gradient alone: horizon colour at and below the horizon, zenith colour straight up.
    glm::vec3 skyGradient(const glm::vec3& direction) const;

    // The sun's glow: glowStrength * pow(cos(angle from the sun), glowPower) is added
    // to the sky (a third of it about 10 degrees out); the disc's edge fades over
    // discEdge times its radius beyond it.
    static constexpr float kSunGlowPower = 60;
    static constexpr float kSunGlowStrength = 0.35f;
    static constexpr float kSunDiscEdge = 0.3f;
};

// The world's RenderSettings, added with the defaults when there is none.
RenderSettings& renderSettings(World& world);

}  // namespace sb
