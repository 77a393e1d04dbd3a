#pragma once
// A self-contained piece spawner working from content references with load
// handles: at start it lays maxSpawnPlatform pieces end to end along z, one after
// another. Each reference is loaded once; requests made while its load runs are
// queued and laid when it completes. The content stays loaded while a piece made
// from it lives and is released with the last one (NotifyOnDestroy).
// Scenes may use it; the run lays its own track through the run manager.
// `instance` is the first spawner that woke (a weak reference).

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/content/AssetRef.h"
#include "engine/content/ContentSystem.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace game {

class NotifyOnDestroy;

enum class AreaType : std::int32_t { Area1 = 1, Area2 = 2, Area3 = 3 };

class PlatformSpawn : public sb::Component {
    SB_COMPONENT(PlatformSpawn)
public:
    static void describe(sb::TypeBuilder<PlatformSpawn>& t) {
        t.field("currentArea", &PlatformSpawn::currentArea)
            .field("maxSpawnPlatform", &PlatformSpawn::maxSpawnPlatform)
            .field("area1_References", &PlatformSpawn::area1_References)
            .field("area2_References", &PlatformSpawn::area2_References)
            .field("area3_References", &PlatformSpawn::area3_References);
    }

    inline static sb::Ref<PlatformSpawn> instance;

    // --- scene settings ---
    AreaType currentArea = AreaType::Area1;
    int maxSpawnPlatform = 5;  // pieces laid at start
    std::vector<sb::AssetReference> area1_References, area2_References, area3_References;

    // --- state ---
    std::map<sb::AssetReference, std::vector<sb::Ref<sb::GameObject>>> spawnedPlatforms;  // live pieces per reference
    std::map<sb::AssetReference, std::deque<glm::vec3>> queuedSpawnRequests;  // positions waiting for a load
    std::map<sb::AssetReference, sb::AssetHandle> asyncOperationHandles;      // one load per reference
    sb::Ref<sb::GameObject> lastPosition;  // the last piece laid
    float lastBondSize = 0;                // its length along z; 0 before the first
    bool onSpawn = false;                  // a piece is being laid

    // Lays one piece of the current area's second reference at the next position.
    void Spawn();
    // Where the next piece goes: the end of the last one, or the origin.
    glm::vec3 GetPositions() const;
    // A laid piece was destroyed: forget it; with the reference's last piece, release
    // the reference's load.
    void Remove(const sb::AssetReference& reference, NotifyOnDestroy& notifier);

    void awake() override;
    void start() override;

private:
    sb::Routine layStartPieces();
    void instantiateAt(const sb::AssetReference& reference, glm::vec3 position);
    sb::ContentSystem* content() const;
};

}  // namespace game
