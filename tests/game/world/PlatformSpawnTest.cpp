// The asset-reference spawner: pieces laid end to end by their measured length,
// requests queued while a load runs, the content released with the last piece, and
// the failures that stop it (invalid key, a list with no second entry).
#include <gtest/gtest.h>

#include "game/world/NotifyOnDestroy.h"
#include "game/world/PlatformSpawn.h"
#include "tests/game/world/WorldTestSupport.h"

namespace game::test {
namespace {

// A piece 30 long along z: its root's renderer draws a unit cube scaled to it.
std::string piecePrefab(const std::string& name) {
    return R"({"name": ")" + name + R"(", "transform": {"scale": [12, 1, 30]},
              "components": [{"type": "MeshRenderer", "fields": {"mesh": "Cube"}}]})";
}

class PlatformSpawnTest : public RunWorldTest {
protected:
    PlatformSpawnTest() : content(world, {{"PieceA", piecePrefab("PieceA")}, {"PieceB", piecePrefab("PieceB")}}) {}

    // A spawner that has not started yet (its start routine lays `lay` pieces).
    PlatformSpawn* spawner(int lay, std::vector<std::string> keys, AreaType area = AreaType::Area1) {
        sb::GameObject* o = world.createObject("Spawner");
        o->setActive(false);
        auto* s = o->addComponent<PlatformSpawn>();
        s->maxSpawnPlatform = lay;
        s->currentArea = area;
        std::vector<sb::AssetReference> refs;
        for (auto& k : keys) refs.push_back({k});
        (area == AreaType::Area1 ? s->area1_References : area == AreaType::Area2 ? s->area2_References : s->area3_References) = refs;
        o->setActive(true);
        return s;
    }
    size_t live(PlatformSpawn* s, const std::string& key) {
        auto it = s->spawnedPlatforms.find({key});
        return it == s->spawnedPlatforms.end() ? 0 : it->second.size();
    }

    ContentFixture content;
    sb::LogCapture log;
};

TEST_F(PlatformSpawnTest, LaysTheSecondReferenceEndToEndAndReleasesItWithTheLastPiece) {
    ASSERT_TRUE(content.ok);
    const size_t assetsBefore = content.content->loadedAssetCount();
    PlatformSpawn* s = spawner(3, {"PieceA", "PieceB"});
    EXPECT_EQ(PlatformSpawn::instance.get(), s);
    ASSERT_TRUE(content.waitFor([&] { return live(s, "PieceB") == 3 && !s->onSpawn; }));
    EXPECT_EQ(live(s, "PieceA"), 0u) << "the second entry of the list is laid";
    const auto& pieces = s->spawnedPlatforms[{"PieceB"}];
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(pieces[i]->transform().position(), glm::vec3(0, 0, 30.0f * static_cast<float>(i))) << i;
    EXPECT_FLOAT_EQ(s->lastBondSize, 30);
    EXPECT_EQ(s->lastPosition.get(), pieces.back().get());
    EXPECT_EQ(s->GetPositions(), glm::vec3(0, 0, 90));
    EXPECT_EQ(s->asyncOperationHandles.size(), 1u) << "one load for all three";
    EXPECT_EQ(content.content->loadedAssetCount(), assetsBefore + 1);

    // Pieces removed one by one: the load is kept until the last one goes.
    std::vector<sb::Ref<sb::GameObject>> laid(pieces.begin(), pieces.end());
    world.destroy(laid[0]);
    frames(2);
    EXPECT_EQ(live(s, "PieceB"), 2u);
    EXPECT_FALSE(log.contains("Remove all PieceB"));
    EXPECT_EQ(content.content->loadedAssetCount(), assetsBefore + 1);
    world.destroy(laid[1]);
    world.destroy(laid[2]);
    frames(2);
    EXPECT_EQ(live(s, "PieceB"), 0u);
    EXPECT_EQ(log.count("Remove all PieceB"), 1u);
    EXPECT_TRUE(s->asyncOperationHandles.empty());
    EXPECT_EQ(content.content->loadedAssetCount(), assetsBefore) << "the content goes with its last piece";
    EXPECT_EQ(content.content->trackedInstanceCount(), 0u);
}

TEST_F(PlatformSpawnTest, RequestsDuringALoadAreQueuedAndLaidWhenItCompletes) {
    ASSERT_TRUE(content.ok);
    PlatformSpawn* s = spawner(0, {"PieceA", "PieceB"}, AreaType::Area2);
    s->Spawn();
    s->Spawn();  // the load is still running: queued at the position of that moment
    const sb::AssetReference ref{"PieceB"};
    ASSERT_EQ(s->queuedSpawnRequests[ref].size(), 1u);
    EXPECT_EQ(s->queuedSpawnRequests[ref].front(), glm::vec3(0));
    ASSERT_TRUE(content.waitFor([&] { return live(s, "PieceB") == 2; }));
    EXPECT_TRUE(s->queuedSpawnRequests[ref].empty());
    s->Spawn();  // loaded now: laid at once after the last one
    ASSERT_TRUE(content.waitFor([&] { return live(s, "PieceB") == 3; }));
    EXPECT_EQ(s->spawnedPlatforms[ref].back()->transform().position(), glm::vec3(0, 0, 30));
}

TEST_F(PlatformSpawnTest, AnInvalidKeyOrAShortListLaysNothingAndStopsTheStart) {
    ASSERT_TRUE(content.ok);
    PlatformSpawn* invalid = spawner(3, {"PieceA", "NoSuchPiece"}, AreaType::Area3);
    frames(20);
    EXPECT_EQ(log.count("Invalid Key NoSuchPiece"), 1u) << "the start routine waits for good";
    EXPECT_TRUE(invalid->onSpawn);
    EXPECT_TRUE(invalid->spawnedPlatforms.empty());

    PlatformSpawn* shortList = spawner(2, {"PieceA"});
    frames(20);
    EXPECT_TRUE(shortList->onSpawn);
    EXPECT_TRUE(shortList->spawnedPlatforms.empty());
    EXPECT_TRUE(log.contains("PlatformSpawn on \"Spawner\": the area's reference list needs at least two entries (the second is laid)"));
    EXPECT_EQ(PlatformSpawn::instance.get(), invalid) << "the first spawner stays the instance";
}

}  // namespace
}  // namespace game::test
