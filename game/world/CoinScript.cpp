#include "game/world/CoinScript.h"

#include <glm/geometric.hpp>
#include <string>

#include "engine/audio/AudioResources.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace game {

SunbunItem CoinScript::itemFor(SunbunType type, bool doubled) {
    SunbunItem item;
    item.point = 1;
    item.isGolden = false;
    if (type == SunbunType::Golden) {
        item.isGolden = true;
        item.point = 10;
    }
    if (doubled) item.point *= 2;
    return item;
}

void CoinScript::awake() {
    sb::GameObject& self = gameObject();
    if (self.childCount() > 0) {
        sb::GameObject* models = self.child(0);
        if (models->childCount() > 0) sunbunMesh[0] = models->child(0);
        if (models->childCount() > 1) sunbunMesh[1] = models->child(1);
    }
    if (self.childCount() > 1) {
        goldEffect = self.child(1);
        goldEffect->transform().setLocalPosition(glm::vec3(0));
    }
}

void CoinScript::onEnable() {
    sb::Random& random = world().random();
    isShowing = showsUp(alwaysShow, percentageShow, random.range(0.0f, 100.0f));
    const bool golden = drawsGolden(random.range(0.0f, 100.0f));
    sunbunType = golden ? SunbunType::Golden : SunbunType::Normal;
    showModels(golden);
    if (goldEffect) goldEffect->setActive(golden);
    if (!isShowing) {
        gameObject().setActive(false);  // not this time; the next showing draws again
        return;
    }
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &CoinScript::ToolsEventTrigger),
                                                 ReMessageCenter::EVENT_TOOLS);
    // Hiding ended the pull's routine; a pulled snack stays pulled until collected.
    if (magnetMode && targetMove) startPull();
}

void CoinScript::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &CoinScript::ToolsEventTrigger),
                                                    ReMessageCenter::EVENT_TOOLS);
}

void CoinScript::showModels(bool golden) {
    const bool twoModels = static_cast<bool>(sunbunMesh[1]);
    if (twoModels) sunbunMesh[1]->setActive(golden);
    // With one model the golden snack shows the ordinary model (and its glow).
    if (sunbunMesh[0]) sunbunMesh[0]->setActive(!(golden && twoModels));
}

void CoinScript::ToolsEventTrigger(const void*, const ListToolsEnum& tool) {
    switch (tool) {
        case ListToolsEnum::None: twinDrop = false; break;
        case ListToolsEnum::TwinDrop:
        case ListToolsEnum::CopyPane: twinDrop = true; break;
        default: break;
    }
}

void CoinScript::ActivatedMagnetMode(sb::GameObject* target) {
    // No target is no magnet: the snack stays free for the next one.
    if (magnetMode || !target) return;
    targetMove = target;
    magnetMode = true;
    if (gameObject().activeInHierarchy()) startPull();
}

void CoinScript::startPull() {
    stopRoutine(m_pull);  // one pull at a time (disabling alone does not end a routine)
    m_pull = startRoutine(pull());
}

sb::Routine CoinScript::pull() {
    co_await sb::waitSeconds(0);  // caught during this frame's physics: the first step is this frame's
    while (magnetMode && targetMove) {
        sb::Transform& t = transform();
        const glm::vec3 from = t.position();
        const glm::vec3 gap = targetMove->transform().position() - from;
        const float step = speedMove * static_cast<float>(world().time().deltaTime);
        const float length = glm::length(gap);
        t.setPosition(length <= step ? from + gap : from + gap / length * step);
        co_await sb::nextFrame();
    }
}

void CoinScript::onTriggerEnter(sb::Collider& other) {
    sb::GameObject& collector = other.gameObject();
    if (!collector.compareTag("Player")) return;
    sb::Log::info(sunbunType == SunbunType::Golden ? "Golden" : "Normal");
    const SunbunItem item = itemFor(sunbunType, twinDrop);
    collector.sendMessage("SpawnEffect", std::string(kPickupEffect));
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::TRIGGER_COIN, item);
    playPickupSound();
    magnetMode = false;
    targetMove.reset();
    gameObject().setActive(false);
}

void CoinScript::playPickupSound() {
    if (!clip) return;
    if (clip->isUnresolved()) clip = sb::audioResources(world()).resolve(clip);
    // Through the mixer, not a source on the snack: hiding the snack would cut it off.
    sb::audioMixer(world()).play(clip, sb::VoiceParams{volume, pitch, false});
}

}  // namespace game
