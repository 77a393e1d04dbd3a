#include "game/world/ProjectileBazooka.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

void ProjectileBazooka::awake() { rigid = getComponent<sb::Rigidbody>(); }

void ProjectileBazooka::onEnable() {
    if (rigid) rigid->setVelocity(transform().forward() * kSpeed);
}

void ProjectileBazooka::update() {
    timer += static_cast<float>(world().time().deltaTime);
    if (timer > kLifeSeconds) world().destroy(&gameObject());
}

void ProjectileBazooka::onTriggerEnter(sb::Collider& other) {
    // Destroy waits for the frame's end: a second obstacle entered in the same step
    // would otherwise break too.
    if (m_spent || !other.gameObject().compareTag("Obs")) return;
    m_spent = true;
    other.gameObject().sendMessage("DestroyInvincibleCharacter");
    world().destroy(&gameObject());
}

}  // namespace game
