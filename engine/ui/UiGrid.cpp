#include "engine/ui/UiGrid.h"

#include "engine/core/GameObject.h"

namespace sb {

void UiGrid::reposition() {
    m_started = true;
    repositionNow = false;
    int cell = 0;
    for (size_t i = 0; i < gameObject().childCount(); ++i) {
        GameObject* child = gameObject().child(i);
        if (!child->activeSelf()) continue;
        const int along = maxPerLine > 0 ? cell % maxPerLine : cell;
        const int line = maxPerLine > 0 ? cell / maxPerLine : 0;
        ++cell;
        Transform& t = child->transform();
        glm::vec3 p = t.localPosition();
        if (arrangement == UiGridArrangement::Horizontal) {
            p.x = float(along) * cellWidth;
            p.y = -float(line) * cellHeight;
        } else {
            p.x = float(line) * cellWidth;
            p.y = -float(along) * cellHeight;
        }
        t.setLocalPosition(p);
    }
}

void UiGrid::onEnable() {
    if (m_started) reposition();
}

void UiGrid::lateUpdate() {
    if (repositionNow) reposition();
}

}  // namespace sb
