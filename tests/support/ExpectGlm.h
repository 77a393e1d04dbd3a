#pragma once
// Comparisons of GLM vectors for tests: each component within a tolerance, reported
// component by component so a failure says which axis is off.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

namespace sb::test {

inline void expectVecNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace sb::test
