/*
 * Puts the component types that the run's prefabs name, the game's own and the engine's, into the
 * type registry in one pass over a single list.
 */
#include "game/run/RunnerTypes.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/world/AutoDestroyParticle.h"
#include "game/world/BlobShadow.h"
#include "game/world/CoinManagers.h"
#include "game/world/CoinScript.h"
#include "game/world/ForTagoOnly.h"
#include "game/world/MagnetDetector.h"
#include "game/world/ObstacleScript.h"
#include "game/world/PlatformDestroy.h"
#include "game/world/PlatformMoving.h"
#include "game/world/PlayerAnimationsTriggers.h"
#include "game/world/PlayerMove.h"
#include "game/world/ProjectileBazooka.h"
#include "game/world/ToolsSpawner.h"
#include "game/world/autoDestroyBrokeObstacle.h"
#include "game/world/objectDestroyEffect.h"

namespace game {

// Naming a class in typeOf<> makes this object file refer to it, which ties the game classes to
// whatever calls this function. A component type newly used in the run's prefabs therefore needs
// an entry in the list and its header included above.
void registerRunnerTypes() {
    // The braces build a temporary array of pointers that lives until the loop ends, so no
    // TypeInfo is copied on the way to the registry.
    for (const sb::TypeInfo* type :
         {&sb::typeOf<PlayerMove>(), &sb::typeOf<PlayerAnimationsTriggers>(), &sb::typeOf<BlobShadow>(),
          &sb::typeOf<PlatformMoving>(), &sb::typeOf<PlatformDestroy>(), &sb::typeOf<ForTagoOnly>(),
          &sb::typeOf<AutoDestroyParticle>(), &sb::typeOf<ObstacleScript>(), &sb::typeOf<autoDestroyBrokeObstacle>(),
          &sb::typeOf<objectDestroyEffect>(), &sb::typeOf<CoinScript>(), &sb::typeOf<CoinManagers>(),
          &sb::typeOf<MagnetDetector>(), &sb::typeOf<ProjectileBazooka>(), &sb::typeOf<ToolsSpawner>(),
          &sb::typeOf<sb::AudioSource>(), &sb::typeOf<sb::ParticleSystem>(),
          &sb::typeOf<sb::Animator>(), &sb::typeOf<sb::AnimationPlayer>(), &sb::typeOf<sb::MeshRenderer>(),
          &sb::typeOf<sb::Rigidbody>(), &sb::typeOf<sb::BoxCollider>(), &sb::typeOf<sb::SphereCollider>(),
          &sb::typeOf<sb::CapsuleCollider>()})
        sb::TypeRegistry::add(*type);
}

}  // namespace game
