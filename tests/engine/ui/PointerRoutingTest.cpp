// Pointer routing: which widget or 3D object a press, click or drag reaches.
#include "UiFixture.h"

#include "engine/ui/UiLabel.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiScrollView.h"

using namespace sbtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class PointerRouting : public UiFixture {};

// Two overlapping buttons, "A" (Hit 1) made first and "B" (Hit 2) second; the case
// says how they are ordered and which one a tap in the overlap must reach.
struct OverlapCase {
    const char* what;
    int panelA, panelB;    // depth of a panel on each button's parent (0: no panel)
    int depthA, depthB;    // widget depths
    int canvasA, canvasB;  // sort order of separate canvases (both 0: same canvas)
    const char* expected;
};

class OverlapOrder : public PointerRouting, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapOrder, TapReachesOnlyTheTopmostWidget) {
    const OverlapCase& c = GetParam();
    auto parentFor = [&](const char* name, int panelDepth, int canvasOrder) -> sb::GameObject* {
        sb::GameObject* root = canvasObject;
        if (c.canvasA != 0 || c.canvasB != 0) {
            root = world.createObject(std::string("Canvas") + name);
            root->addComponent<sb::UiCanvas>()->sortOrder = canvasOrder;
        }
        sb::GameObject* group = world.createObject(std::string("Group") + name, root);
        if (panelDepth != 0) group->addComponent<sb::UiPanel>()->depth = panelDepth;
        return group;
    };
    sb::GameObject* groupA = parentFor("A", c.panelA, c.canvasA);
    sb::GameObject* groupB = parentFor("B", c.panelB, c.canvasB);
    button("A", 0, 0, 1, groupA)->gameObject().getComponent<sb::UiWidget>()->depth = c.depthA;
    button("B", 30, 30, 2, groupB)->gameObject().getComponent<sb::UiWidget>()->depth = c.depthB;

    tapAt(px(10, 10));
    EXPECT_THAT(receiver->calls, ElementsAre(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapOrder,
    ::testing::Values(OverlapCase{"equal depths: the later in the hierarchy", 0, 0, 0, 0, 0, 0, "Hit 2"},
                      OverlapCase{"higher widget depth wins over hierarchy order", 0, 0, 5, 1, 0, 0, "Hit 1"},
                      OverlapCase{"panel depth decides before widget depth", 3, 1, 0, 9, 0, 0, "Hit 1"},
                      OverlapCase{"canvas order decides before panel depth", 9, 0, 0, 0, 2, 1, "Hit 1"}));

TEST_F(PointerRouting, DisabledButtonIgnoresClicksAndStillCoversWhatIsBelow) {
    button("Below", 0, 0, 1);
    sb::UiButton* top = button("Top", 0, 0, 2);
    top->isEnabled = false;
    tapAt(px(0, 0));
    EXPECT_THAT(receiver->calls, IsEmpty());
    EXPECT_FALSE(top->pressed());

    top->isEnabled = true;
    top->setEnabled(false);  // the component off: the same
    tapAt(px(0, 0));
    EXPECT_THAT(receiver->calls, IsEmpty());
}

TEST_F(PointerRouting, DisabledWidgetOrInactiveObjectLetsTouchesThrough) {
    button("Below", 0, 0, 1);
    sb::UiButton* top = button("Top", 0, 0, 2);
    top->gameObject().getComponent<sb::UiWidget>()->setEnabled(false);
    tapAt(px(0, 0));
    top->gameObject().getComponent<sb::UiWidget>()->setEnabled(true);
    top->gameObject().setActive(false);
    tapAt(px(0, 0));
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 1", "Hit 1"));
}

TEST_F(PointerRouting, TouchOnAChildWidgetReachesTheButtonAbove) {
    sb::UiButton* b = button("Button", 0, 0, 7);
    auto* icon = widget("Icon", 40, 0, 60, 60, &b->gameObject());  // sticks out to x = 70
    (void)icon;
    auto* label = widget<sb::UiLabel>("Label", 0, 0, 50, 20, &b->gameObject());  // takes no touches
    label->text = "OK";
    tapAt(px(65, 0));
    tapAt(px(0, 0));
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 7", "Hit 7"));
}

TEST_F(PointerRouting, ClickNeedsReleaseOverTheSameTargetWithoutDrag) {
    button("A", 0, 0, 1);
    button("B", 300, 0, 2);
    sb::Input& in = world.input();
    // Released over another button: no click anywhere.
    in.pointerDown(0, px(0, 0));
    frames();
    in.pointerUp(0, px(300, 0));
    frames();
    EXPECT_THAT(receiver->calls, IsEmpty());

    // A small wobble stays a click; inside a scroll view a drag is not a click.
    in.pointerDown(0, px(0, 0));
    frames();
    in.pointerMove(0, px(3, 2));
    frames();
    in.pointerUp(0, px(3, 2));
    frames();
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 1"));
}

TEST_F(PointerRouting, DragInsideScrollViewMovesContentAndCancelsTheClick) {
    sb::UiWidget* view = widget("View", 0, 0, 400, 200);
    auto* scroll = view->gameObject().addComponent<sb::UiScrollView>();
    scroll->movement = sb::UiScrollMovement::Vertical;
    sb::GameObject* content = world.createObject("Content", &view->gameObject());
    button("Row", 0, 0, 1, content);
    button("Far", 0, -300, 2, content);  // outside the view: clipped

    sb::Input& in = world.input();
    in.pointerDown(0, px(0, 0));
    frames();
    in.pointerMove(0, px(5, 40));
    frames();
    in.pointerUp(0, px(5, 40));
    frames();
    EXPECT_THAT(receiver->calls, IsEmpty());
    // The drag moved the content up by the pointer's way after the press (only y).
    EXPECT_FLOAT_EQ(content->transform().localPosition().x, 0);
    EXPECT_FLOAT_EQ(content->transform().localPosition().y, 40);

    tapAt(px(0, -260));  // "Far" is now at y = -260, still outside the 200-high view
    EXPECT_THAT(receiver->calls, IsEmpty());
    scroll->resetPosition();
    EXPECT_EQ(content->transform().localPosition(), glm::vec3(0));
    tapAt(px(0, 0));
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 1"));
}

TEST_F(PointerRouting, TwoFingersPressTwoButtonsAtOnce) {
    button("A", -300, 0, 1);
    button("B", 300, 0, 2);
    sb::Input& in = world.input();
    in.pointerDown(0, px(-300, 0));
    in.pointerDown(5, px(300, 0));
    frames();
    in.pointerUp(5, px(300, 0));
    frames();
    in.pointerUp(0, px(-300, 0));
    frames();
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 2", "Hit 1"));
}

TEST_F(PointerRouting, ObjectsWithoutWidgetAreReachedThroughTheWorldPicker) {
    sb::GameObject* era = world.createObject("Era");  // a 3D object, no canvas
    era->addComponent<sb::UiButton>()->onClick.add(*receiverObject, "Hit", 3);
    std::vector<glm::vec2> asked;
    ui.setWorldPicker([&](glm::vec2 p) -> sb::GameObject* {
        asked.push_back(p);
        return p.x > 1000 ? era : nullptr;
    });
    button("Cover", 500, 0, 1);  // pixel (1140, 360): covers the era there

    tapAt({1100, 100});
    tapAt({200, 100});   // picker finds nothing
    tapAt(px(500, 0));   // the widget wins; the picker is not asked
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 3", "Hit 1"));
    // Asked at press and at release of the first two taps only.
    EXPECT_EQ(asked.size(), 3u);
}

// Screen-to-canvas mapping: the canvas keeps its 1280 x 720 layout whole on any window.
struct ScreenCase {
    int width, height;
    float scale;        // pixels per canvas unit
    glm::vec2 topRight; // canvas point of the top-right corner
};

class ScreenMapping : public PointerRouting, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenMapping, WidgetsAndAnchorsFollowTheWindow) {
    const ScreenCase& c = GetParam();
    ui.setScreen({c.width, c.height});
    EXPECT_FLOAT_EQ(canvas->scaleFor(ui.screen()), c.scale);

    button("Centre", 100, 50, 1);  // canvas (100, 50), 100 x 100
    sb::UiButton* corner = button("Corner", 0, 0, 2);
    auto* cw = corner->gameObject().getComponent<sb::UiWidget>();
    cw->anchor = sb::UiAnchor::TopRight;
    cw->anchorOffset = {-60, -60};
    frames();  // the canvas places anchored widgets
    const glm::vec3 p = corner->transform().localPosition();
    EXPECT_NEAR(p.x, c.topRight.x - 60, 1e-3);
    EXPECT_NEAR(p.y, c.topRight.y - 60, 1e-3);

    const glm::vec2 mid(c.width / 2.0f, c.height / 2.0f);
    tapAt(mid + glm::vec2(100 + 45, 50 - 45) * c.scale);  // just inside the centre button
    tapAt(mid + glm::vec2(100 + 55, 50) * c.scale);       // just outside it
    tapAt(glm::vec2(c.width - 1, c.height - 1) - glm::vec2(40, 40) * c.scale);  // inside the corner button
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 1", "Hit 2"));
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenMapping,
                         ::testing::Values(ScreenCase{1280, 720, 1.0f, {640, 360}},
                                           ScreenCase{1920, 1080, 1.5f, {640, 360}},
                                           ScreenCase{1280, 1024, 1.0f, {640, 512}},   // taller: more height
                                           ScreenCase{2560, 720, 1.0f, {1280, 360}},   // wider: more width
                                           ScreenCase{640, 480, 0.5f, {640, 480}}));

}  // namespace
