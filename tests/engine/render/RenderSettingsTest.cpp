// The look's formulas that the drawing code shares: fog by distance, the sky's
// gradient and its sun. Expected values are worked out by hand from the settings.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"

namespace {

void expectColour(const glm::vec3& seen, const glm::vec3& want, const char* what) {
    EXPECT_NEAR(seen.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(seen.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(seen.b, want.b, 1e-4f) << what;
}

TEST(RenderSettingsFog, FadesOverTheRangeOnAnSCurveAndIsOffForAnEmptyRange) {
    sb::RenderSettings s;
    s.fogStart = 20;
    s.fogEnd = 60;
    struct Case {
        float distance, factor;
    };
    // t = (d - 20) / 40, factor t^2 (3 - 2t).
    for (const Case& c : {Case{0, 0}, Case{20, 0}, Case{30, 0.15625f}, Case{40, 0.5f}, Case{50, 0.84375f},
                          Case{60, 1}, Case{500, 1}})
        EXPECT_NEAR(s.fogFactor(c.distance), c.factor, 1e-5f) << "at " << c.distance;

    s.fogColor = {0, 0, 1};
    expectColour(s.applyFog({1, 0, 0}, 40), {0.5f, 0, 0.5f}, "half way");

    for (float end : {20.0f, 10.0f}) {
        s.fogEnd = end;
        EXPECT_FALSE(s.fogEnabled());
        EXPECT_EQ(s.fogFactor(1000), 0) << "end " << end;
    }
}

TEST(RenderSettingsSky, GradientFromHorizonToZenithWithTheSunWhereItIs) {
    sb::RenderSettings s;
    s.skyHorizon = {1, 1, 1};
    s.skyZenith = {0, 0, 1};
    s.sunColor = {1, 1, 0};
    s.sunSize = 5;
    const glm::vec3 noSun(0);
    struct Case {
        const char* what;
        glm::vec3 direction;
        glm::vec3 want;
    };
    // Straight up: zenith; at and below the horizon: horizon; half way up (y = 0.5 of
    // a unit direction): 1 - 0.5^3 = 0.875 of the way to the zenith.
    const float halfUp = std::sqrt(0.75f);
    for (const Case& c : {Case{"up", {0, 3, 0}, {0, 0, 1}},
                          Case{"horizon", {0, 0, 1}, {1, 1, 1}},
                          Case{"below", {1, -2, 0}, {1, 1, 1}},
                          Case{"half way up", {halfUp, 0.5f, 0}, {0.125f, 0.125f, 1}}}) {
        expectColour(s.skyGradient(c.direction), c.want, c.what);
        expectColour(s.skyColor(c.direction, noSun), c.want, c.what);
    }

    const glm::vec3 sun = glm::normalize(glm::vec3(0, 1, 2));
    expectColour(s.skyColor(sun * 4.0f, sun), s.sunColor, "the sun's centre");
    // Opposite the sun there is neither disc nor glow.
    expectColour(s.skyColor(-sun, sun), s.skyGradient(-sun), "away from the sun");
    // 20 degrees out: the gradient and a faint glow, 0.35 * cos(20 deg)^60.
    const float a = glm::radians(20.0f);
    const glm::vec3 twenty = glm::normalize(sun * std::cos(a) + glm::vec3(1, 0, 0) * std::sin(a));
    const float glow = 0.35f * std::pow(std::cos(a), 60.0f);
    expectColour(s.skyColor(twenty, sun), s.skyGradient(twenty) + s.sunColor * glow, "20 degrees out");
    s.sunSize = 0;
    expectColour(s.skyColor(sun, sun), s.skyGradient(sun), "no sun");
}

TEST(RenderSettingsWorld, OnePerWorldWithTheDefaults) {
    sb::World world;
    sb::RenderSettings& a = sb::renderSettings(world);
    a.fogStart = 7;
    EXPECT_EQ(&sb::renderSettings(world), &a);
    EXPECT_EQ(sb::renderSettings(world).fogStart, 7);
    // The defaults fade the far world into the horizon's colour.
    const sb::RenderSettings defaults;
    EXPECT_TRUE(defaults.fogEnabled());
    EXPECT_EQ(defaults.fogColor, defaults.skyHorizon);
}

}  // namespace
