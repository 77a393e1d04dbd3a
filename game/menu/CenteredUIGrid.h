#pragma once
// A paged strip: the object's direct children are pages, one shown centred at a
// time, with a previous and a next button that hide themselves at the ends. One per
// strip, on the object that also carries the centring (UiCenterOnChild); the two
// buttons call PrevButtonGrid and NextButtonGrid by name. Starts on page 0.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiCenterOnChild.h"

namespace game {

class CenteredUIGrid : public sb::Component {
    SB_COMPONENT(CenteredUIGrid)
public:
    static void describe(sb::TypeBuilder<CenteredUIGrid>& t) {
        t.field("currentSelectedParent", &CenteredUIGrid::currentSelectedParent);
        t.operation("PrevButtonGrid", &CenteredUIGrid::PrevButtonGrid)
            .operation("NextButtonGrid", &CenteredUIGrid::NextButtonGrid);
    }

    sb::Ref<sb::UiCenterOnChild> childUI;                   // taken from the same object at start
    std::vector<sb::Ref<sb::GameObject>> parents_controller;  // the pages, in hierarchy order
    std::int32_t currentSelectedParent = 0;                 // the page shown
    std::array<sb::Ref<sb::GameObject>, 2> buttons;         // [0] previous, [1] next (set in the scene)

    void PrevButtonGrid();
    void NextButtonGrid();

    void start() override;

private:
    void centreOnCurrent();
};

}  // namespace game
