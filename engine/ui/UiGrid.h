#pragma once
// Lays out its active children (activeSelf) in hierarchy order on a grid of cells:
// the first at the local origin, then along x (Horizontal: right; Vertical: down)
// until maxPerLine cells, then the next line. Inactive children take no cell.
// Lays out when it starts, each time it is enabled again, on reposition(), and at
// the next late update after repositionNow is set.

#include "engine/core/Component.h"

namespace sb {

enum class UiGridArrangement { Horizontal, Vertical };

class UiGrid : public Component {
    SB_COMPONENT(UiGrid)
public:
    static void describe(TypeBuilder<UiGrid>& t) {
        t.field("arrangement", &UiGrid::arrangement).field("cellWidth", &UiGrid::cellWidth);
        t.field("cellHeight", &UiGrid::cellHeight).field("maxPerLine", &UiGrid::maxPerLine);
        t.operation("Reposition", &UiGrid::reposition);
    }

    void reposition();

    void start() override { reposition(); }
    void onEnable() override;
    void lateUpdate() override;

    UiGridArrangement arrangement = UiGridArrangement::Horizontal;
    float cellWidth = 200;   // local units
    float cellHeight = 200;
    int maxPerLine = 0;      // 0: one line
    bool repositionNow = false;

private:
    bool m_started = false;
};

}  // namespace sb
