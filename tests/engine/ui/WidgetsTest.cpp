// Widget behaviour: grid layout, change events of toggles, sliders and bars,
// tweeners, centring on a child, text fields and calls by name with arguments.
#include "UiFixture.h"

#include "engine/core/Log.h"
#include "engine/ui/UiCenterOnChild.h"
#include "engine/ui/UiGrid.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiProgressBar.h"
#include "engine/ui/UiSprite.h"
#include "engine/ui/UiTextInput.h"
#include "engine/ui/UiToggle.h"
#include "engine/ui/UiTweener.h"

using namespace sbtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Gives the tests below a suite name of their own on top of UiFixture. The world, canvas, receiver
// and tap helpers they use are inherited from it.
class Widgets : public UiFixture {};

// Takes a toggle by pointer, as a settings screen's "sound on/off" operation does.
class ToggleListener : public sb::Component {
    SB_COMPONENT(ToggleListener)
public:
    // Registers changed() under the name "Changed". Calls made through onChange find the operation
    // by this text, so it must match the string passed to add() in the toggle test.
    static void describe(sb::TypeBuilder<ToggleListener>& t) { t.operation("Changed", &ToggleListener::changed); }
    // Reads the value at the moment of the call, so seen also shows that the toggle holds its new
    // value before its event fires.
    void changed(sb::UiToggle* t) { seen.push_back(t->value); }
    std::vector<bool> seen;
};

// Drops z, so that positions can be compared with plain 2D cell coordinates.
glm::vec2 at(sb::GameObject* o) { return glm::vec2(o->transform().localPosition()); }

TEST_F(Widgets, GridLaysOutOnlyActiveChildrenInOrder) {
    sb::GameObject* g = world.createObject("Grid", canvasObject);
    auto* grid = g->addComponent<sb::UiGrid>();
    grid->cellWidth = 100;
    grid->cellHeight = 50;
    grid->maxPerLine = 2;
    std::vector<sb::GameObject*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(world.createObject("C" + std::to_string(i), g));
    // Switched off before the first layout, and given a position that is no cell corner, so any
    // move by the grid would show.
    kids[1]->setActive(false);
    kids[1]->transform().setLocalPosition({7, 7, 0});
    frames();  // the grid lays out when it starts

    // The active children fill the cells in order, at x = column * 100 and y = -row * 50. C3 is
    // the third active child, index 2, so with two per line it gets column 0, row 1: (0, -50).
    EXPECT_EQ(at(kids[0]), glm::vec2(0, 0));
    EXPECT_EQ(at(kids[2]), glm::vec2(100, 0));
    EXPECT_EQ(at(kids[3]), glm::vec2(0, -50));
    EXPECT_EQ(at(kids[4]), glm::vec2(100, -50));
    EXPECT_EQ(at(kids[1]), glm::vec2(7, 7));  // inactive: untouched, takes no cell

    // Shown again: takes its place on the next layout only.
    kids[1]->setActive(true);
    // Changing which children are active does not move anything by itself: C2 still stands at
    // (100, 0), the cell that C1 takes once reposition() runs.
    kids[3]->setActive(false);
    EXPECT_EQ(at(kids[2]), glm::vec2(100, 0));
    grid->reposition();
    EXPECT_EQ(at(kids[1]), glm::vec2(100, 0));
    EXPECT_EQ(at(kids[2]), glm::vec2(0, -50));
    EXPECT_EQ(at(kids[4]), glm::vec2(100, -50));

    // Vertical grids run down the lines first; enabling the grid lays out again.
    grid->arrangement = sb::UiGridArrangement::Vertical;
    // Off and on again is what triggers the layout here, since setting arrangement alone is not
    // followed by a reposition() call. With two cells per column, C1 is now below C0 and C2 starts
    // the second column.
    grid->setEnabled(false);
    grid->setEnabled(true);
    EXPECT_EQ(at(kids[1]), glm::vec2(0, -50));
    EXPECT_EQ(at(kids[2]), glm::vec2(100, 0));
}

TEST_F(Widgets, ToggleFiresOncePerChangeAndGroupsAreExclusive) {
    std::vector<sb::UiToggle*> t;
    for (int i = 0; i < 3; ++i) {
        // Places the toggles at x -300, 0 and 300, so a tap at px(0, 0) hits T1 and one at px(300,
        // 0) hits T2.
        sb::UiWidget* w = widget("T" + std::to_string(i), -300.0f + 300.0f * float(i), 0);
        auto* toggle = w->gameObject().addComponent<sb::UiToggle>();
        toggle->group = 1;
        // Passes the index as the argument, so each recorded "Hit n" tells which toggle fired.
        toggle->onChange.add(*receiverObject, "Hit", i);
        t.push_back(toggle);
    }
    sb::GameObject* mark = world.createObject("Mark", &t[0]->gameObject());
    // The mark follows the value from here on: active after setValue(true), inactive once the
    // group switches T0 off.
    t[0]->checkmark = mark;
    t[0]->setValue(true);
    t[0]->setValue(true);  // no change, no event
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 0"));
    EXPECT_TRUE(mark->activeSelf());

    receiver->calls.clear();
    tapAt(px(0, 0));  // T1 on switches T0 off
    EXPECT_TRUE(t[1]->value);
    EXPECT_FALSE(t[0]->value);
    EXPECT_FALSE(mark->activeSelf());
    // One tap gives two events, because both values changed. The toggle that goes off reports
    // before the one that was tapped.
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 0", "Hit 1"));

    receiver->calls.clear();
    tapAt(px(0, 0));  // the one that is on stays on
    // T2 would otherwise take over the group on this tap. Disabled, it ignores the tap, so T1
    // stays on and no event is recorded.
    t[2]->isEnabled = false;
    tapAt(px(300, 0));
    EXPECT_TRUE(t[1]->value);
    EXPECT_FALSE(t[2]->value);
    EXPECT_THAT(receiver->calls, IsEmpty());
}

TEST_F(Widgets, ToggleChangePassesItselfToTheOperation) {
    auto* listener = receiverObject->addComponent<ToggleListener>();
    sb::UiWidget* w = widget("Sound", 0, 0);
    auto* toggle = w->gameObject().addComponent<sb::UiToggle>();
    // No argument is given here, and the operation receives the toggle itself as its UiToggle
    // pointer.
    toggle->onChange.add(*receiverObject, "Changed");
    tapAt(px(0, 0));
    tapAt(px(0, 0));
    // This toggle has no group set, so the second tap switches it off again, unlike the grouped
    // ones above.
    EXPECT_THAT(listener->seen, ElementsAre(true, false));
}

TEST_F(Widgets, SliderFiresOncePerChangeAndFollowsThePointer) {
    sb::UiWidget* w = widget("Volume", 0, 0, 200, 20);  // x from -100 to 100
    auto* slider = w->gameObject().addComponent<sb::UiSlider>();
    auto* fill = widget<sb::UiSprite>("Fill", 0, 0, 200, 20, &w->gameObject());
    // The fill covers the whole slider, so it is taken out of pointer hits to leave the presses to
    // the slider.
    fill->raycastTarget = false;
    slider->foreground = fill;
    int changes = 0;
    slider->onChange.listen([&] { ++changes; });

    // Four calls give two changes: 0.25 is new, its repeat is not, 3 is clamped to 1, and 7 is
    // clamped to the same 1. The comparison is therefore made after clamping.
    slider->setValue(0.25f);
    slider->setValue(0.25f);
    slider->setValue(3.0f);  // clamped to 1
    slider->setValue(7.0f);  // still 1: no change
    EXPECT_EQ(changes, 2);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);

    sb::Input& in = world.input();
    // The value is the share of the width to the left of the pointer: (-50 + 100) / 200 = 0.25.
    // Later x 50 gives 0.75, and the y of the pointer has no influence.
    in.pointerDown(0, px(-50, 0));  // a quarter along
    frames();
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    in.pointerMove(0, px(50, 5));
    frames();
    in.pointerMove(0, px(50, 8));  // the same place along: no change
    frames();
    // The pointer has left the widget but is still down, so the slider keeps following it and
    // clamps to its end.
    in.pointerMove(0, px(400, 0));  // beyond the end
    frames();
    in.pointerUp(0, px(400, 0));
    frames();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    // The count goes on from the 2 changes made by setValue. Releasing at the same place adds
    // none.
    EXPECT_EQ(changes, 5);  // 0.25, 0.75, 1

    slider->isEnabled = false;
    // A tap in the middle would mean 0.5, so an unchanged 1 shows that the disabled slider ignored
    // it.
    tapAt(px(0, 0));
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
}

TEST_F(Widgets, ProgressBarMovesItsThumbAlongTheWidget) {
    sb::UiWidget* w = widget("Bar", 0, 0, 200, 20);
    auto* bar = w->gameObject().addComponent<sb::UiProgressBar>();
    sb::GameObject* thumb = world.createObject("Thumb", &w->gameObject());
    bar->thumb = thumb;
    bar->setValue(0.75f);
    // The thumb runs from the left edge to the right: -100 + 0.75 * 200 = 50. A value of -1 is
    // clamped to 0, which puts it at -100.
    EXPECT_FLOAT_EQ(thumb->transform().localPosition().x, 50);
    bar->setValue(-1);
    EXPECT_FLOAT_EQ(thumb->transform().localPosition().x, -100);
}

TEST_F(Widgets, TweenerResetPlaysAgainFromItsBeginning) {
    sb::GameObject* o = world.createObject("Panel", canvasObject);
    auto* tween = o->addComponent<sb::UiTweenPosition>();
    tween->from = {0, 0, 0};
    tween->to = {100, 0, 0};
    tween->duration = 1;
    int finished = 0;
    tween->onFinished.listen([&] { ++finished; });

    frames(1);  // start, then the first update: 1/60 along
    EXPECT_NEAR(o->transform().localPosition().x, 100.0 / 60, 1e-3);
    // Together with the first frame this makes 71/60 s, more than the duration of 1 s. The
    // position must stop at exactly 100 and the finish be reported once.
    frames(70);
    EXPECT_FLOAT_EQ(o->transform().localPosition().x, 100);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween->enabled());  // a finished tween stops

    // Resetting moves the object at once, without a frame. Playing again needs the separate
    // playForward() call, as the tween disabled itself when it finished.
    tween->resetToBeginning();
    EXPECT_FLOAT_EQ(o->transform().localPosition().x, 0);
    tween->playForward();
    frames(1);
    EXPECT_NEAR(o->transform().localPosition().x, 100.0 / 60, 1e-3);

    // Reset in the middle of a reverse play goes back to the reverse's start (the end).
    tween->playReverse();
    frames(10);
    // The beginning depends on the direction of the last play: x 0 after playForward(), x 100
    // after playReverse().
    tween->resetToBeginning();
    EXPECT_FLOAT_EQ(o->transform().localPosition().x, 100);
}

// Where a 1 s tween from x 0 to 100 stands after some time, by style.
struct TweenStyleCase {
    sb::UiTweenStyle style;
    // Frames last 1/60 s, so 75 frames are 1.25 s and 150 are 2.5 s.
    int frames;
    // Loop keeps the fraction of the cycle, so 1.25 s gives 25. PingPong turns back at the end:
    // 1.25 s is 0.25 into the return, hence 75, while 2.75 s is 0.75 into the next forward run,
    // also 75.
    float x;
    bool playing;
};

class TweenStyles : public Widgets, public ::testing::WithParamInterface<TweenStyleCase> {};

TEST_P(TweenStyles, StandAtTheirPointOfTheCycle) {
    const TweenStyleCase& c = GetParam();
    sb::GameObject* o = world.createObject("Slide", canvasObject);
    auto* tween = o->addComponent<sb::UiTweenPosition>();
    // Only the end is set: the start at x 0 and the duration of 1 s are the tween's defaults, on
    // which the expected numbers depend.
    tween->to = {100, 0, 0};
    tween->style = c.style;
    frames(c.frames);
    EXPECT_NEAR(o->transform().localPosition().x, c.x, 0.01);
    EXPECT_EQ(tween->enabled(), c.playing);
}

INSTANTIATE_TEST_SUITE_P(Styles, TweenStyles,
                         ::testing::Values(TweenStyleCase{sb::UiTweenStyle::Once, 75, 100, false},
                                           TweenStyleCase{sb::UiTweenStyle::Loop, 75, 25, true},
                                           TweenStyleCase{sb::UiTweenStyle::Loop, 150, 50, true},
                                           TweenStyleCase{sb::UiTweenStyle::PingPong, 75, 75, true},
                                           TweenStyleCase{sb::UiTweenStyle::PingPong, 150, 50, true},
                                           TweenStyleCase{sb::UiTweenStyle::PingPong, 165, 75, true}));

TEST_F(Widgets, TweenersRunInPausedMenusUnlessToldOtherwise) {
    sb::GameObject* o = world.createObject("Fade", canvasObject);
    auto* panel = o->addComponent<sb::UiPanel>();
    auto* alpha = o->addComponent<sb::UiTweenAlpha>();
    alpha->from = 0;
    alpha->to = 1;
    alpha->duration = 0.5f;
    auto* scale = o->addComponent<sb::UiTweenScale>();
    scale->from = glm::vec3(1);
    scale->to = glm::vec3(2);
    scale->ignoreTimeScale = false;
    world.time().timeScale = 0;
    // 40 frames are about 0.67 s of real time, enough for the 0.5 s alpha tween to finish. The
    // scale tween counts scaled time, which stands still at timeScale 0.
    frames(40);
    EXPECT_FLOAT_EQ(panel->alpha, 1);
    EXPECT_EQ(o->transform().localScale(), glm::vec3(1));  // no scaled time passed
}

TEST_F(Widgets, CenterOnChildBringsThePageToTheMiddleOfTheView) {
    sb::UiWidget* view = widget("View", 0, 0, 400, 200);
    sb::GameObject* strip = world.createObject("Strip", &view->gameObject());
    auto* centre = strip->addComponent<sb::UiCenterOnChild>();
    std::vector<sb::GameObject*> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(world.createObject("Page" + std::to_string(i), strip));
        pages.back()->transform().setLocalPosition({400.0f * float(i), 0, 0});
    }
    // The strip moves opposite to the page: Page2 lies at x 800 within it, so the strip goes to
    // -800. No frames run before the check, so without a duration set the move is immediate.
    centre->centerOn(pages[2]);
    EXPECT_FLOAT_EQ(strip->transform().localPosition().x, -800);
    centre->centerOn(pages[1]);
    EXPECT_FLOAT_EQ(strip->transform().localPosition().x, -400);
    EXPECT_EQ(centre->centeredObject(), pages[1]);

    centre->duration = 0.25f;
    centre->centerOn(pages[0]);
    // 30 frames are 0.5 s, twice the duration, so the animated move has ended by the check.
    frames(30);
    EXPECT_NEAR(strip->transform().localPosition().x, 0, 1e-3);

    // Must exist before the call whose message it is to catch.
    sb::LogCapture log;
    centre->centerOn(&view->gameObject());  // its parent, not a child
    EXPECT_THAT(log.texts(), ::testing::Contains(::testing::HasSubstr("centerOn needs one of its own children")));
    // A refused target leaves the previously centred page in place.
    EXPECT_EQ(centre->centeredObject(), pages[0]);
}

TEST_F(Widgets, TextInputTypesWithinItsLimitAndShowsItsText) {
    sb::UiWidget* w = widget("Name", 0, 0, 300, 40);
    auto* input = w->gameObject().addComponent<sb::UiTextInput>();
    auto* label = widget<sb::UiLabel>("Text", 0, 0, 300, 40, &w->gameObject());
    input->label = label;
    input->placeholder = "your name";
    input->characterLimit = 5;
    int changes = 0;
    input->onChange.listen([&] { ++changes; });
    frames();
    EXPECT_EQ(label->text, "your name");

    // "Zoë" takes 3 of the 5 characters, so 2 of the 4 m's fit and the x does not. The limit
    // counts characters, not bytes, and typing that adds nothing fires no change.
    input->typeText("Zoë");
    input->typeText("mmmm");  // cut to 5 characters (ë is two bytes)
    input->typeText("x");     // full: no change
    EXPECT_EQ(input->text, "Zoëmm");
    EXPECT_EQ(label->text, "Zoëmm");
    EXPECT_EQ(changes, 2);

    // Selected by a click; Backspace removes a whole character, Return submits.
    tapAt(px(0, 0));
    EXPECT_TRUE(input->selected());
    int submits = 0;
    input->onSubmit.listen([&] { ++submits; });
    for (int i = 0; i < 3; ++i) {
        world.input().pressKey(sb::Key::Backspace);
        // Each round releases the key and runs frames, so three separate presses arrive: Zoëmm,
        // Zoëm, Zoë, Zo. The third removes both bytes of ë.
        world.input().releaseKey(sb::Key::Backspace);
        frames(2);
    }
    EXPECT_EQ(input->text, "Zo");
    world.input().pressKey(sb::Key::Return);
    frames();
    EXPECT_EQ(submits, 1);
    // Return also ends the selection, so the world has no selected field left.
    EXPECT_FALSE(input->selected());
    EXPECT_EQ(sb::selectedTextInput(world), nullptr);
}

TEST_F(Widgets, OnlyOneTextInputIsSelectedAtATime) {
    auto* a = widget("A", -300, 0, 200, 40)->gameObject().addComponent<sb::UiTextInput>();
    auto* b = widget("B", 300, 0, 200, 40)->gameObject().addComponent<sb::UiTextInput>();
    tapAt(px(-300, 0));
    EXPECT_EQ(sb::selectedTextInput(world), a);
    tapAt(px(300, 0));
    EXPECT_FALSE(a->selected());
    EXPECT_EQ(sb::selectedTextInput(world), b);
    b->isEnabled = false;
    // b is still the selected field from the tap before. Clearing it first means that a non-null
    // result afterwards could only come from the new tap.
    b->setSelected(false);
    tapAt(px(300, 0));  // a disabled field cannot be selected
    EXPECT_EQ(sb::selectedTextInput(world), nullptr);
}

TEST_F(Widgets, ButtonCallsByNameWithTheirArguments) {
    sb::UiButton* b = button("Start", 0, 0, 77);
    b->onClick.add(*receiverObject, "Ping");
    b->onClick.add(*receiverObject, "Say", std::string("hello"));
    b->onClick.add(*receiverObject, "Missing");  // no receiver: silent
    tapAt(px(0, 0));
    // "Hit 77" comes first because button() already added that call with its last argument. The
    // others follow in the order they were added.
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 77", "Ping", "Say hello"));

    // The calls are fields: an instantiated copy calls the same receiver.
    receiver->calls.clear();
    // The receiver is not part of the copied button, so the copy's calls keep pointing at the
    // original receiver object.
    sb::GameObject* copy = world.instantiate(b->gameObject(), canvasObject);
    copy->getComponent<sb::UiButton>()->click();
    EXPECT_THAT(receiver->calls, ElementsAre("Hit 77", "Ping", "Say hello"));
}

TEST_F(Widgets, CallsSurviveTheirTextForm) {
    sb::UiButton* b = button("Start", 0, 0, 3);
    b->onClick.add(*receiverObject, "Say", std::string("x"));
    const sb::FieldInfo* f = b->typeInfo().field("onClick");
    ASSERT_NE(f, nullptr);
    sb::FieldWriter w;
    // Writes the target as a path from the root, which gives "Receiver" in the text below.
    w.absolutePaths = true;
    const sb::Json j = f->toJson(*b, w);
    EXPECT_EQ(j.dump(), R"([{"target":{"path":"Receiver"},"operation":"Hit","argument":3},)"
                        R"({"target":{"path":"Receiver"},"operation":"Say","argument":"x"}])");

    sb::UiButton other;
    sb::FieldReader r;
    // An entry without an operation is refused, while a null target is accepted by the next read.
    EXPECT_FALSE(f->fromJson(other, sb::Json::parse(R"([{"target":null}])"), r));
    ASSERT_TRUE(f->fromJson(other, sb::Json::parse(R"([{"target":null,"operation":"Hit","argument":4}])"), r));
    ASSERT_EQ(other.onClick.calls.size(), 1u);
    // The number comes back as an int. any_cast throws if the stored type differs, so this checks
    // the type as well as the value.
    EXPECT_EQ(std::any_cast<int>(other.onClick.calls[0].argument), 4);
}

}  // namespace
