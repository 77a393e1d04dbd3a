#pragma once
// Sits on the object whose children are pages (a scroll view's content, a paged
// strip) and moves that object so a given child comes to the centre of its
// parent (the centre of the parent's widget when it has one, else its origin).
// With a duration above 0 the move is eased over that many unscaled seconds.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb {

class UiCenterOnChild : public Component {
    SB_COMPONENT(UiCenterOnChild)
public:
    static void describe(TypeBuilder<UiCenterOnChild>& t) {
        t.field("duration", &UiCenterOnChild::duration);
        t.operation("CenterOn", &UiCenterOnChild::centerOn);
    }

    // `child` must be a descendant of this object; anything else is ignored (logged).
    void centerOn(GameObject* child);
    GameObject* centeredObject() const { return m_centered.get(); }

    float duration = 0;  // seconds; 0: at once

private:
    Ref<GameObject> m_centered;
    uint64_t m_tween = 0;  // the running move, if any
};

}  // namespace sb
