/*
 * Tests the frame time percentiles on known samples and the frame rate cap against the real clock.
 */
#include "platform/desktop/FramePacer.h"

#include <gtest/gtest.h>

namespace sb::desktop {
namespace {

TEST(FrameTimes, NearestRankPercentiles) {
    FrameTimes t;
    EXPECT_EQ(t.median(), 0);
    t.add(0.5);
    EXPECT_EQ(t.percentile(99), 0.5);
    t.clear();
    for (int i = 100; i >= 1; --i) t.add(i / 1000.0);  // any order
    // With 100 samples the rank is p rounded up, so 99.5 takes the 100th value, while 0 takes the
    // lowest.
    const std::pair<double, double> cases[] = {{50, 0.050}, {99, 0.099}, {100, 0.100}, {0, 0.001}, {99.5, 0.100}};
    for (auto [p, v] : cases) EXPECT_DOUBLE_EQ(t.percentile(p), v) << p;
}

TEST(FramePacer, NoFrameIsShorterThanTheCap) {
    FramePacer pacer(250);  // 4 ms
    // This first call only sets the starting point, so its result is not checked.
    pacer.endFrame();
    for (int i = 0; i < 5; ++i) EXPECT_GE(pacer.endFrame(), 0.004 - 1e-6);
}

}  // namespace
}  // namespace sb::desktop
