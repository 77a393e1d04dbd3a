#pragma once
// The wind projectile of the BlastTube gadget: content "WindBazookaProjectile",
// created by the run manager at the character's bazookaSpawner for each tap. It
// flies along its own forward at 90 units per second, breaks the first obstacle it
// meets (as a destroying gadget does) and goes with it; one that meets nothing goes
// after a second. Owned by its own object, which it destroys.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class ProjectileBazooka : public sb::Component {
    SB_COMPONENT(ProjectileBazooka)
public:
    static void describe(sb::TypeBuilder<ProjectileBazooka>&) {}

    static constexpr float kSpeed = 90;       // units per second
    static constexpr float kLifeSeconds = 1;  // so it flies at most 90 units

    sb::Ref<sb::Rigidbody> rigid;  // its body, taken at wake-up
    float timer = 0;               // seconds alive

    void awake() override;
    void onEnable() override;
    void update() override;
    void onTriggerEnter(sb::Collider& other) override;

private:
    bool m_spent = false;  // it broke an obstacle this frame; its destroy is pending
};

}  // namespace game
