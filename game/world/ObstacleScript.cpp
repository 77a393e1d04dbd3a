#include "game/world/ObstacleScript.h"

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/run/NewGameManager.h"
#include "game/world/PlayerMove.h"

namespace game {

namespace {
// The run manager knows the character; a scene walk is the fallback (pieces start by
// the dozen, and each walk visits every object of every piece).
PlayerMove* findCharacter(const sb::World& w) {
    if (NewGameManager::instance && NewGameManager::instance->player) return NewGameManager::instance->player.get();
    return w.findObjectOfType<PlayerMove>();
}
}  // namespace

void ObstacleScript::awake() {
    if (obstacleDestroyVersion && obstacleDestroyVersion->activeSelf()) obstacleDestroyVersion->setActive(false);
}

void ObstacleScript::start() {
    if (auto* move = findCharacter(world())) player = &move->gameObject();
}

void ObstacleScript::onEnable() {
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &ObstacleScript::ChangeToSunbun),
                                                 ReMessageCenter::CHANGE_TO_SUNBUN);
    if (getForceFromPlayer) startPush();  // hidden during a push: it goes on where it was
}

void ObstacleScript::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &ObstacleScript::ChangeToSunbun),
                                                    ReMessageCenter::CHANGE_TO_SUNBUN);
}

void ObstacleScript::StartDestroyobject(bool isFromTools) {
    sb::Log::info("destroy obstacle");
    if (!obstacleDestroyVersion) return;
    // The whole obstacle vanishes; its trigger volume on the root stays.
    if (gameObject().childCount() > 0)
        for (auto* r : gameObject().child(0)->getComponentsInChildren<sb::MeshRenderer>(true)) r->setEnabled(false);
    obstacleDestroyVersion->setActive(true);
    const glm::vec3 centre = transform().position();
    const float force = isFromTools ? kToolsForce : kHitForce;
    for (auto* body : obstacleDestroyVersion->getComponentsInChildren<sb::Rigidbody>())
        body->addExplosionForce(force, centre, kBreakRadius, 0, sb::ForceMode::Force);
}

void ObstacleScript::GetHitByPillowMitt() {
    if (getForceFromPlayer) return;
    onMightMittMode = true;
    getForceFromPlayer = true;
    if (gameObject().activeInHierarchy()) startPush();
}

void ObstacleScript::startPush() {
    stopRoutine(m_push);  // one push at a time (disabling alone does not end a routine)
    m_push = startRoutine(push());
}

sb::Routine ObstacleScript::push() {
    co_await sb::waitSeconds(0);  // pushed during this frame's physics: the first step is this frame's
    while (getForceFromPlayer) {
        const float dt = static_cast<float>(world().time().deltaTime);
        timers += dt;
        sb::Transform& t = transform();
        t.setPosition(t.position() + t.forward() * (speed * dt));
        if (timers > kPushSeconds) {
            getForceFromPlayer = false;
            world().destroy(&gameObject());
            co_return;
        }
        co_await sb::nextFrame();
    }
}

void ObstacleScript::onTriggerEnter(sb::Collider& other) {
    sb::GameObject& o = other.gameObject();
    if (!o.compareTag("Obs")) return;
    sb::Log::info("OnTrigger");
    const auto* script = o.getComponentInParent<ObstacleScript>();
    // A pushed obstacle breaks what it runs into, and itself with it.
    if (script && script->onMightMittMode) StartDestroyobject(true);
    if (onMightMittMode) StartDestroyobject(true);
}

void ObstacleScript::ChangeToSunbun(const void*) {
    _Assetbundle* hub = _Assetbundle::Instance.get();
    // Obstacles of the first pieces may start before the character is made.
    if (!player)
        if (auto* move = findCharacter(world())) player = &move->gameObject();
    if (!hub || !player || m_turningIntoSnack) return;
    if (glm::distance(player->transform().position(), transform().position()) > kSnackDistance) return;

    m_turningIntoSnack = true;
    const glm::vec3 at = transform().position();
    sb::GameObject* parentObject = gameObject().parent();
    const sb::Ref<sb::GameObject> parent = parentObject;
    const sb::Ref<ObstacleScript> self = this;
    const sb::Async<sb::GameObject*> made = hub->Instantiate(kSnackKey);
    made.then([self, parent, hadParent = parentObject != nullptr, at](const sb::Result<sb::GameObject*>& r) {
        if (!r) {
            sb::Log::warning(std::string("obstacle not turned into a snack: ") + r.error().message);
            if (self) self->m_turningIntoSnack = false;
            return;
        }
        sb::GameObject* snack = r.value();
        if (hadParent && !parent) {
            // The piece went while the snack was made: a snack left behind would hang in the air.
            _Assetbundle::RemoveObject(snack);
            return;
        }
        snack->transform().setPosition(at);
        if (parent) snack->transform().setParent(&parent->transform(), true);
        if (self) self->world().destroy(&self->gameObject());
    });
}

}  // namespace game
