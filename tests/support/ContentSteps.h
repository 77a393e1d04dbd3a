#pragma once
// The content system's start as the boot runs it, for tests that need a world with
// downloaded content: frames are run (1 ms apart, so worker threads and a local
// server get their turn) until each step completes. Header only: the tests that use
// it link the engine's content library; this support library does not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/content/ContentSystem.h"
#include "engine/core/World.h"

namespace sb::test {

// Runs frames of `frame` seconds until `a` completes; an error after 3000 frames.
template <class T>
Result<T> await(World& world, Async<T> a, double frame = 1.0 / 60) {
    for (int i = 0; i < 3000 && !a.done(); ++i) {
        world.frame(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!a.done()) return Error{"did not complete"};
    return a.result();
}

// Cache, catalogue update, download of the "prefab" label, and its locations; fails
// the test at the step that does not succeed.
inline void downloadContent(World& world, ContentSystem& content, std::vector<ContentLocation>& locations,
                            double frame = 1.0 / 60) {
    ASSERT_TRUE(await(world, content.waitForCacheReady(), frame));
    ASSERT_TRUE(await(world, content.initialize(), frame));
    auto ids = await(world, content.checkForCatalogueUpdates(), frame);
    ASSERT_TRUE(ids) << ids.error().message;
    ASSERT_TRUE(await(world, content.updateCatalogues(*ids), frame));
    ASSERT_TRUE(await(world, content.downloadDependencies("prefab").completion(), frame));
    auto loaded = await(world, content.loadLocations("prefab"), frame);
    ASSERT_TRUE(loaded);
    locations = std::move(*loaded);
}

}  // namespace sb::test
