// The bus allocates nothing on a post that changes no registration, nested or not.
// This binary replaces the global operator new to count, so it stands alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "game/core/ReNotificationCenter.h"

namespace {
long g_allocations = 0;  // main thread only, like the bus
int g_nestingsLeft = 0;   // how many more posts a handler may start from inside a post
}  // namespace

// The pair is malloc/free on purpose; g++ cannot see that once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using game::Handler;
using game::ReNotificationCenter;

constexpr game::Message<game::LoadingDataInfo> kProgress{"ALLOC_PROGRESS"};
constexpr game::Message<void> kNested{"ALLOC_NESTED"};

struct Receiver : sb::Trackable {  // held weakly, as components are
    float seen = 0;
    int nestedCalls = 0;
    bool addOnce = false;
    Receiver* other = nullptr;
    void onProgress(const void*, const game::LoadingDataInfo& e) {
        seen += e.percentage;
        if (std::exchange(addOnce, false))
            ReNotificationCenter::instance().AddObserver(Handler::of(other, &Receiver::onProgress), kProgress);
    }
    void onNested(const void* sender) {
        ++nestedCalls;
        if (g_nestingsLeft > 0) {
            --g_nestingsLeft;
            ReNotificationCenter::instance().PostNotification(kNested, sender);
        }
    }
};

TEST(BusAllocation, PostsThatChangeNothingAllocateNothingAndAChangeIsCounted) {
    auto& bus = ReNotificationCenter::instance();
    Receiver receivers[9];
    for (int i = 0; i < 8; ++i) {
        bus.AddObserver(Handler::of(&receivers[i], &Receiver::onProgress), kProgress);
        bus.AddObserver(Handler::of(&receivers[i], &Receiver::onNested), kNested);
    }
    const game::LoadingDataInfo info{0.5f, "1.0 MB", "2.0 MB", true};
    int sender = 0;

    const long before = g_allocations;
    for (int i = 0; i < 100; ++i) bus.PostNotification(kProgress, &sender, info);
    g_nestingsLeft = 3;
    bus.PostNotification(kNested, &sender);  // posts nest four deep
    EXPECT_EQ(g_allocations - before, 0);
    EXPECT_FLOAT_EQ(receivers[7].seen, 50.0f);
    EXPECT_EQ(receivers[7].nestedCalls, 4);

    // The counter sees the bus: a handler that adds another during a post makes a copy.
    receivers[0].addOnce = true;
    receivers[0].other = &receivers[8];
    const long beforeChange = g_allocations;
    bus.PostNotification(kProgress, &sender, info);
    EXPECT_GT(g_allocations - beforeChange, 0);

    for (int i = 0; i < 9; ++i) {
        bus.RemoveObserver(Handler::of(&receivers[i], &Receiver::onProgress), kProgress);
        bus.RemoveObserver(Handler::of(&receivers[i], &Receiver::onNested), kNested);
    }
}

}  // namespace
