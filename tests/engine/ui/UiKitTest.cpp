// The scene-building kit: places in a parent and on the window, rows and columns,
// sizes that change after building, and elements that work as their components do.
#include "engine/ui/UiKit.h"

#include "UiFixture.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTextInput.h"

using namespace sbtest;
using sb::UiAnchor;
using sb::UiNode;
using ::testing::ElementsAre;

namespace {

class Kit : public UiFixture {
protected:
    Kit() : kit(world), canvasNode(kit.node(*canvasObject)) {}
    static glm::vec2 at(const UiNode& n) { return glm::vec2(n.object()->transform().localPosition()); }

    sb::UiKit kit;
    UiNode canvasNode;
};

TEST_F(Kit, AnElementSitsAtItsAnchorMovedInwardByItsMargin) {
    // A 100 x 50 box in a 400 x 200 panel, 10 units from the side edges and 20 from
    // the top and bottom edges it is pinned to; along a centred axis the margin
    // moves it right or up.
    UiNode panel = canvasNode.panel("Panel", {400, 200}, {UiAnchor::Center, {30, -40}});
    struct Case {
        UiAnchor anchor;
        glm::vec2 expected;  // centre, in the panel's units
    };
    for (const Case& c : {Case{UiAnchor::TopLeft, {-140, 55}}, Case{UiAnchor::Top, {10, 55}},
                          Case{UiAnchor::TopRight, {140, 55}}, Case{UiAnchor::Left, {-140, 20}},
                          Case{UiAnchor::Center, {10, 20}}, Case{UiAnchor::Right, {140, 20}},
                          Case{UiAnchor::BottomLeft, {-140, -55}}, Case{UiAnchor::Bottom, {10, -55}},
                          Case{UiAnchor::BottomRight, {140, -55}}}) {
        UiNode box = panel.box("Box", {100, 50}, glm::vec4(1), {c.anchor, {10, 20}});
        EXPECT_EQ(at(box), c.expected) << "anchor " << int(c.anchor);
        EXPECT_EQ(box.get<sb::UiWidget>()->anchor, UiAnchor::None) << "inside a panel nothing follows the window";
    }
    EXPECT_EQ(at(panel), glm::vec2(30, -40));
}

TEST_F(Kit, OnTheCanvasAPinnedButtonFollowsTheWindowAndTakesTaps) {
    UiNode exit = canvasNode.button("Exit", "EXIT", {UiAnchor::TopRight, {24, 24}}).resize({150, 72});
    exit.onClick(*receiverObject, "Hit", 7);
    UiNode centred = canvasNode.box("Middle", {50, 50}, glm::vec4(1), {UiAnchor::Center, {0, 100}});
    EXPECT_EQ(at(exit), glm::vec2(640 - 24 - 75, 360 - 24 - 36));

    // A wider window: the canvas is 1920 units wide, its right edge at 960.
    ui.setScreen({1920, 720});
    frames();
    EXPECT_EQ(at(exit), glm::vec2(960 - 99, 300));
    EXPECT_EQ(at(centred), glm::vec2(0, 100));
    tapAt({960 + 861, 360 + 300});
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 7"));
    tapAt({960 + 861 - 80, 360 + 300});  // beside it: nothing
    EXPECT_EQ(receiver->calls.size(), 1u);
}

TEST_F(Kit, RowsAndColumnsLineUpTheirActiveChildrenAndArePlacedAsTheyGrow) {
    UiNode panel = canvasNode.panel("Panel", {400, 200});
    UiNode row = panel.row("Row", {UiAnchor::Bottom, {0, 30}}, 20);
    UiNode a = row.box("A", {100, 40}, glm::vec4(1));
    EXPECT_EQ(at(row), glm::vec2(0, -100 + 30 + 20));
    UiNode b = row.box("B", {60, 80}, glm::vec4(1));
    UiNode c = row.box("C", {140, 20}, glm::vec4(1));
    // 100 + 20 + 60 + 20 + 140 = 340 wide, centred: starts at -170.
    EXPECT_EQ(row.size(), glm::vec2(340, 80));
    EXPECT_EQ(at(a), glm::vec2(-120, 0));
    EXPECT_EQ(at(b), glm::vec2(-20, 0));
    EXPECT_EQ(at(c), glm::vec2(100, 0));
    EXPECT_EQ(at(row), glm::vec2(0, -100 + 30 + 40)) << "the taller row keeps its margin to the bottom";

    // A hidden child takes no room once the row is laid out again.
    b.object()->setActive(false);
    row.get<sb::UiLayout>()->apply();
    EXPECT_EQ(row.size(), glm::vec2(260, 40));
    EXPECT_EQ(at(a), glm::vec2(-80, 0));
    EXPECT_EQ(at(c), glm::vec2(60, 0));
    // A child that changes size moves its neighbours.
    a.resize({200, 40});
    EXPECT_EQ(at(c), glm::vec2(110, 0));

    UiNode column = panel.column("Column", {UiAnchor::TopLeft, {0, 0}}, 10);
    UiNode top = column.box("Top", {50, 40}, glm::vec4(1));
    UiNode bottom = column.box("Bottom", {30, 80}, glm::vec4(1));
    EXPECT_EQ(column.size(), glm::vec2(50, 130));
    EXPECT_EQ(at(top), glm::vec2(0, 45));
    EXPECT_EQ(at(bottom), glm::vec2(0, -25));
    EXPECT_EQ(at(column), glm::vec2(-200 + 25, 100 - 65));
}

TEST_F(Kit, AResizedElementTakesItsPinnedAndFillingChildrenAlong) {
    UiNode panel = canvasNode.panel("Panel", {400, 200});
    UiNode button = panel.button("Ok", "OK", {UiAnchor::BottomRight, {10, 10}}).resize({200, 60});
    auto* text = button.object()->find("Label")->getComponent<sb::UiLabel>();
    const float inset = 200 - text->width;
    EXPECT_GT(inset, 0) << "the text keeps clear of the rounded ends";
    EXPECT_EQ(text->height, 60);

    panel.resize({600, 300});
    EXPECT_EQ(at(button), glm::vec2(300 - 10 - 100, -150 + 10 + 30));
    button.resize({300, 90});
    EXPECT_EQ(text->width, 300 - inset);
    EXPECT_EQ(text->height, 90);
    EXPECT_EQ(at(button), glm::vec2(300 - 10 - 150, -150 + 10 + 45));
}

TEST_F(Kit, FieldsAndBarsAreWiredToTheirParts) {
    UiNode panel = canvasNode.panel("Popup", {700, 400});
    UiNode field = panel.input("Name", "TYPE HERE", {UiAnchor::Top, {0, 40}}, 5);
    UiNode bar = panel.bar("Health", {UiAnchor::Bottom, {0, 40}});
    frames();
    auto* shown = world.find("Canvas/Popup/Name/Text")->getComponent<sb::UiLabel>();
    EXPECT_EQ(shown->text, "TYPE HERE");
    // Field centre: 200 - 40 - 42 = 118 above the popup's centre.
    tapAt(px(0, 200 - 40 - field.size().y / 2));
    ASSERT_TRUE(field.get<sb::UiTextInput>()->selected()) << "a tap on the field selects it";
    field.get<sb::UiTextInput>()->typeText("Bunny!");
    frames();
    EXPECT_EQ(shown->text, "Bunny") << "cut to the character limit";

    bar.get<sb::UiProgressBar>()->setValue(0.25f);
    EXPECT_EQ(world.find("Canvas/Popup/Health/Fill")->getComponent<sb::UiSprite>()->fillAmount, 0.25f);
}

}  // namespace
