/*
 * Computes fog and sky colours from the world's settings. applyFog() mixes by fogFactor(), and
 * skyColor() lays a glow and a sun disc over skyGradient(); none of them changes the settings.
 */
#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace sb {

namespace {
float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
}  // namespace

float RenderSettings::fogFactor(float distance) const {
    // Also keeps smoothstep() from dividing by zero when fogStart equals fogEnd. With the defaults
    // 60 and 220, a distance of 100 gives t = 0.25 and a factor of about 0.16.
    if (!fogEnabled()) return 0;
    return smoothstep(fogStart, fogEnd, distance);
}

glm::vec3 RenderSettings::applyFog(const glm::vec3& colour, float distance) const {
    return glm::mix(colour, fogColor, fogFactor(distance));
}

glm::vec3 RenderSettings::skyGradient(const glm::vec3& direction) const {
    const float length = glm::length(direction);
    const float up = length > 0 ? std::clamp(direction.y / length, 0.0f, 1.0f) : 0.0f;
    // Blue soon above the horizon, yet without a line at it (the slope is finite there),
    // so land fogged to the horizon's colour meets the sky without a seam.
    const float below = 1 - up;
    // Halfway up, below is 0.5 and its cube 0.125, so the sky is already 87.5% zenith colour.
    return glm::mix(skyHorizon, skyZenith, 1 - below * below * below);
}

glm::vec3 RenderSettings::skyColor(const glm::vec3& direction, const glm::vec3& towardsSun) const {
    glm::vec3 colour = skyGradient(direction);
    if (sunSize <= 0 || glm::length(towardsSun) <= 0 || glm::length(direction) <= 0) return colour;
    const float s = glm::dot(glm::normalize(direction), glm::normalize(towardsSun));
    // Cosine falls as the angle grows, so outer is the smaller edge. A sunSize of 2.5 fades the
    // disc from 2.5 to 3.25 degrees.
    const float inner = std::cos(glm::radians(sunSize)), outer = std::cos(glm::radians(sunSize * (1 + kSunDiscEdge)));
    const float disc = smoothstep(outer, inner, s);
    const float glow = kSunGlowStrength * std::pow(std::max(s, 0.0f), kSunGlowPower);
    return glm::mix(colour + sunColor * glow, sunColor, disc);
}

RenderSettings& renderSettings(World& world) { return world.ensureSubsystem<RenderSettings>(); }

}  // namespace sb
