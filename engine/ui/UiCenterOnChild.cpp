#include "engine/ui/UiCenterOnChild.h"

#include "engine/core/Log.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "engine/ui/UiWidget.h"

namespace sb {

void UiCenterOnChild::centerOn(GameObject* child) {
    if (!child || child == &gameObject() || !child->transform().isChildOf(transform())) {
        Log::error("UiCenterOnChild on \"" + gameObject().path() + "\": centerOn needs one of its own children");
        return;
    }
    m_centered = child;
    Transform& self = transform();
    Transform* parent = self.parent();
    glm::vec3 centre(0.0f);
    if (parent)
        if (const auto* w = parent->gameObject().getComponent<UiWidget>()) centre = glm::vec3(w->localCenter(), 0.0f);
    const glm::vec3 childInParent = parent ? parent->inverseTransformPoint(child->transform().position())
                                           : child->transform().position();
    glm::vec3 target = self.localPosition() + (centre - childInParent);
    target.z = self.localPosition().z;
    if (m_tween) world().tweens().cancel(m_tween);
    m_tween = 0;
    if (duration <= 0) self.setLocalPosition(target);
    else m_tween = world().tweens().moveLocal(gameObject(), target, duration).setEase(Ease::OutCubic).setIgnoreTimeScale().id();
}

}  // namespace sb
