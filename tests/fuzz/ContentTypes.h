#pragma once
// The component types that prefabs name, registered before a fuzz target reads one:
// the ones the game's content uses, and the content tests' types that carry every
// kind of field (numbers, vectors, enumerations, lists, references, assets).
// A static library's registration runs only when its object is linked in; naming
// each type here makes sure it is.

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/world/AutoDestroyParticle.h"
#include "game/world/BlobShadow.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/PlatformDestroy.h"
#include "game/world/PlatformMoving.h"
#include "game/world/PlayerAnimationsTriggers.h"
#include "game/world/PlayerMove.h"
#include "tests/engine/content/ContentTestSupport.h"

namespace sb::fuzz {

inline void registerContentTypes() {
    static const bool once = [] {
        for (const TypeInfo* info :
             {&typeOf<AnimationPlayer>(), &typeOf<Animator>(), &typeOf<BoxCollider>(), &typeOf<SphereCollider>(),
              &typeOf<CapsuleCollider>(), &typeOf<Rigidbody>(), &typeOf<MeshRenderer>(), &typeOf<ParticleSystem>(),
              &typeOf<game::AutoDestroyParticle>(), &typeOf<game::BlobShadow>(), &typeOf<game::ForTagoOnly>(),
              &typeOf<game::PlatformDestroy>(), &typeOf<game::PlatformMoving>(),
              &typeOf<game::PlayerAnimationsTriggers>(), &typeOf<game::PlayerMove>(), &typeOf<test::TestMover>(),
              &typeOf<test::TestMarker>()})
            TypeRegistry::add(*info);
        return true;
    }();
    (void)once;
}

}  // namespace sb::fuzz
