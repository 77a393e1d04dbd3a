// The sign-in rate limiter: its sliding window, and memory that stays bounded under a
// flood of distinct keys, refused or not.

#include "server/RateLimiter.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(RateLimiterTest, RefusesBeyondTheLimitUntilTheOldestAttemptLeavesTheWindow) {
    RateLimiter limiter(2, 60);
    limiter.record("kid@example.com", 100);
    limiter.record("kid@example.com", 130);
    EXPECT_EQ(limiter.retryAfter("kid@example.com", 140), 20);
    EXPECT_EQ(limiter.retryAfter("kid@example.com", 159), 1);
    EXPECT_EQ(limiter.retryAfter("kid@example.com", 160), 0) << "the attempt at 100 has left";
    EXPECT_EQ(limiter.retryAfter("other@example.com", 140), 0);
    limiter.record("kid@example.com", 160);
    EXPECT_EQ(limiter.retryAfter("kid@example.com", 161), 29) << "now the one at 130 is the oldest";
}

TEST(RateLimiterTest, AFloodOfNewKeysKeepsMemoryBounded) {
    RateLimiter limiter(3, 60, 1000);
    // Refused or merely checked attempts leave nothing behind.
    for (int i = 0; i < 100000; ++i) limiter.retryAfter("flood" + std::to_string(i) + "@example.com", 1000);
    EXPECT_EQ(limiter.entries(), 0u);
    // Counted ones are held up to the capacity, the longest quiet forgotten first.
    limiter.record("kid@example.com", 999);
    limiter.record("kid@example.com", 999);
    limiter.record("kid@example.com", 999);
    for (int i = 0; i < 100000; ++i) {
        limiter.record("flood" + std::to_string(i) + "@example.com", 1000);
        if (i % 500 == 0) limiter.record("kid@example.com", 1000);
    }
    EXPECT_LE(limiter.entries(), 1000u);
    EXPECT_GT(limiter.retryAfter("kid@example.com", 1001), 0) << "a key in steady use stays limited";
    EXPECT_EQ(limiter.retryAfter("flood0@example.com", 1001), 0) << "the oldest went first";
    // Once the window has passed, nothing is held.
    limiter.record("late@example.com", 2000);
    EXPECT_EQ(limiter.entries(), 1u);
}

}  // namespace
}  // namespace server
