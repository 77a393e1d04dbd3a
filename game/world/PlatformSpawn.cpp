/*
 * Lays pieces in a row through two asynchronous steps, loading and creating, with a routine that
 * waits for both. layStartPieces raises onSpawn and calls Spawn, which finds or starts the load;
 * the completion in instantiateAt records lastPosition and lastBondSize and then lowers onSpawn.
 * The next position depends on those two values, which is why the routine never starts a piece
 * before the last one is finished. When a piece is destroyed, its notifier calls Remove, which
 * undoes the bookkeeping.
 */
#include "game/world/PlatformSpawn.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/world/NotifyOnDestroy.h"

namespace game {

sb::ContentSystem* PlatformSpawn::content() const { return world().subsystem<sb::ContentSystem>(); }

void PlatformSpawn::awake() {
    // A later spawner takes the place only once the first is gone and the reference has become
    // empty.
    if (!instance) instance = this;
}

void PlatformSpawn::start() { startRoutine(layStartPieces()); }

sb::Routine PlatformSpawn::layStartPieces() {
    for (int i = 0; i < maxSpawnPlatform; ++i) {
        // Set before the call, because a creation that completes at once clears the flag inside
        // Spawn; setting it afterwards would make the wait below last forever.
        onSpawn = true;
        Spawn();
        // A failed step leaves onSpawn set: the laying stops here for good.
        co_await sb::waitUntil([this] { return !onSpawn; });
    }
}

glm::vec3 PlatformSpawn::GetPositions() const {
    // A last piece at z 100 with length 40 puts the next one at z 140; its x and y carry over.
    if (lastBondSize != 0 && lastPosition) return lastPosition->transform().position() + glm::vec3(0, 0, lastBondSize);
    return glm::vec3(0);
}

void PlatformSpawn::Spawn() {
    const std::vector<sb::AssetReference>& list = currentArea == AreaType::Area1   ? area1_References
                                                  : currentArea == AreaType::Area2 ? area2_References
                                                                                   : area3_References;
    if (list.size() < 2) {
        sb::Log::error("PlatformSpawn on \"" + gameObject().name() + "\": the area's reference list needs at least two entries (the second is laid)");
        return;
    }
    const sb::AssetReference reference = list[1];
    sb::ContentSystem* system = content();
    if (!system || !system->isValidKey(reference.key)) {
        sb::Log::info("Invalid Key " + reference.key);
        return;
    }
    if (auto found = asyncOperationHandles.find(reference); found != asyncOperationHandles.end()) {
        if (found->second.done()) instantiateAt(reference, GetPositions());
        else queuedSpawnRequests[reference].push_back(GetPositions());
        return;
    }
    sb::AssetHandle handle = system->loadAsset(reference);
    // Stored before the callback is attached, so the entry already exists for Remove and for
    // further requests even if the load completes at once.
    asyncOperationHandles[reference] = handle;
    const glm::vec3 first = GetPositions();
    handle.then([self = sb::Ref<PlatformSpawn>(this), reference, first](const sb::Result<const sb::GameObject*>& r) {
        if (!self) return;
        if (!r) {
            sb::Log::error("PlatformSpawn: loading " + reference.key + " failed: " + r.error().message);
            return;  // onSpawn stays set
        }
        self->instantiateAt(reference, first);
        auto queued = self->queuedSpawnRequests.find(reference);
        // Taking positions from the front lays the queued pieces in the order they were asked for.
        while (queued != self->queuedSpawnRequests.end() && !queued->second.empty()) {
            const glm::vec3 p = queued->second.front();
            queued->second.pop_front();
            self->instantiateAt(reference, p);
        }
    });
}

void PlatformSpawn::instantiateAt(const sb::AssetReference& reference, glm::vec3 position) {
    sb::ContentSystem* system = content();
    if (!system) return;
    const sb::Async<sb::GameObject*> made = system->instantiate(reference, position, glm::quat(1, 0, 0, 0));
    made.then([self = sb::Ref<PlatformSpawn>(this), reference](const sb::Result<sb::GameObject*>& r) {
        if (!self) return;
        if (!r) {
            sb::Log::error("PlatformSpawn: creating " + reference.key + " failed: " + r.error().message);
            return;  // onSpawn stays set
        }
        sb::GameObject* piece = r.value();
        self->spawnedPlatforms[reference].push_back(piece);
        // The notifier carries the reference because Remove needs it as the key to both the piece
        // list and the load.
        auto* notify = piece->addComponent<NotifyOnDestroy>();
        notify->AssetReference = reference;
        notify->Destroyed = [self](const sb::AssetReference& ref, NotifyOnDestroy& n) {
            if (self) self->Remove(ref, n);
        };
        self->lastPosition = piece;
        // The piece's length is the z size of its renderer's world bounds (the root's,
        // else the first below it, where area pieces keep their ground).
        const sb::MeshRenderer* length = piece->getComponent<sb::MeshRenderer>();
        if (!length) length = piece->getComponentInChildren<sb::MeshRenderer>(true);
        self->lastBondSize = length ? length->bounds().size().z : 0.0f;
        if (!length) sb::Log::warning("PlatformSpawn: " + reference.key + " has no renderer to measure: the next piece starts at the origin");
        self->onSpawn = false;
    });
}

void PlatformSpawn::Remove(const sb::AssetReference& reference, NotifyOnDestroy& notifier) {
    sb::GameObject* piece = &notifier.gameObject();
    // Each piece's instance is given back on its own, while the shared load below is released only
    // when the list runs empty.
    if (sb::ContentSystem* system = content()) system->releaseInstance(piece);
    auto list = spawnedPlatforms.find(reference);
    if (list == spawnedPlatforms.end()) return;
    // References that have become empty are dropped too, or they would keep the load from ever
    // being released.
    std::erase_if(list->second, [piece](const sb::Ref<sb::GameObject>& p) { return !p || p.get() == piece; });
    if (!list->second.empty()) return;
    sb::Log::info("Remove all " + reference.key);
    if (auto handle = asyncOperationHandles.find(reference); handle != asyncOperationHandles.end()) {
        if (handle->second.valid())
            if (sb::ContentSystem* system = content()) system->release(handle->second);
        // With the entry gone, the next Spawn of this reference loads it again instead of using a
        // released handle.
        asyncOperationHandles.erase(handle);
    }
}

}  // namespace game
