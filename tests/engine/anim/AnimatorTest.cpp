// Animator: events once per pass, transitions on parameters, play, content errors.
#include <gtest/gtest.h>

#include "CallLog.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"

namespace {

using animtest::CallLog;

// Steps an Animator frame by frame and checks which state it is in and which events it has called.
// The fixture sets the controller below on a new object, next to a CallLog that records each event
// as its function name with the argument appended, such as "Step1". Tests change parameters or
// call play(), run frames, then compare state and log. The transition to Fly names no "from", so
// it applies in any state while Speed is above 10. The tests after the fixture's build controllers
// of their own, for single conditions and for content errors.
const char* kController = R"({
  "parameters": [{"name": "Jumping", "type": "Trigger"}, {"name": "isJumping", "type": "Bool"},
                 {"name": "Speed", "type": "Float", "default": 1}, {"name": "Mode", "type": "Int"}],
  "layers": [{"name": "Base", "default": "Run",
    "states": [{"name": "Run", "length": 1, "loop": true, "events": [{"time": 0.5, "function": "Step", "argument": 1}]},
               {"name": "Jump", "length": 0.5, "events": [{"time": 0, "function": "JumpStart"}, {"time": 0.5, "function": "JumpEnd"}]},
               {"name": "Fly", "length": 2, "loop": true,
                "events": [{"time": 0.25, "function": "Interrupt"}, {"time": 0.25, "function": "Step", "argument": 2}]}],
    "transitions": [{"from": "Run", "to": "Jump", "conditions": [{"parameter": "Jumping", "mode": "If"}]},
                    {"from": "Jump", "to": "Run", "exitTime": 1},
                    {"to": "Fly", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 10}],
                     "canTransitionToSelf": false}]}]})";

// Parses the text anew on each call, so no two tests share a controller. The second argument is
// the name that load errors are reported under.
std::shared_ptr<const sb::AnimatorController> controller() {
    auto c = sb::AnimatorController::fromJson(sb::Json::parse(kController), "test.controller");
    EXPECT_TRUE(c) << (c ? "" : c.error().message);
    return c.value();
}

class AnimatorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto* o = w.createObject("Character");
        log = o->addComponent<CallLog>();
        anim = o->addComponent<sb::Animator>();
        // From here the animator is in Run, the layer's default state, with Speed at its default
        // of 1, too low for the transition to Fly.
        anim->setController(controller());
    }
    void run(int frames, double dt) {
        for (int i = 0; i < frames; ++i) w.frame(dt);
    }
    // The world owns the object and its components; the pointers below borrow them and are valid
    // as long as it lives. Each test gets a new fixture and so a new world.
    sb::World w;
    CallLog* log = nullptr;
    sb::Animator* anim = nullptr;
};

struct PassCase {
    double dt;
    float speed;
    int frames;
    size_t expectedSteps;  // passes through 0.5 of a 1 s loop in frames * dt * speed seconds
};

class EventPasses : public AnimatorFixture, public ::testing::WithParamInterface<PassCase> {};

TEST_P(EventPasses, LoopingEventFiresOncePerPass) {
    const auto& c = GetParam();
    // This is the playback rate, not the controller's "Speed" parameter, so a rate of 4 comes no
    // nearer to the transition to Fly.
    anim->setSpeed(c.speed);
    run(c.frames, c.dt);
    EXPECT_EQ(log->count("Step1"), c.expectedSteps);
    // The total equals the count of "Step1", so no event of another state was called either.
    EXPECT_EQ(log->calls.size(), c.expectedSteps);
}

INSTANTIATE_TEST_SUITE_P(Steps, EventPasses,
                         ::testing::Values(PassCase{0.125, 1, 4, 1},    // lands exactly on 0.5
                                           PassCase{0.125, 1, 5, 1},    // and does not fire again after it
                                           PassCase{0.125, 1, 3, 0},    // not reached yet
                                           PassCase{0.125, 1, 24, 3},   // 3.0 s: 0.5, 1.5, 2.5
                                           PassCase{0.1, 1, 26, 3},     // 2.6 s, uneven steps
                                           PassCase{0.3, 4, 3, 4},      // 1.2 s per step: 0.5 .. 3.5 within 3.6 s
                                           PassCase{0.25, 0, 20, 0}));  // speed 0 holds

TEST_F(AnimatorFixture, TriggerTransitionsEventsAtEntryAndEndAndExitTime) {
    anim->setTrigger("Jumping");
    // The transition is taken before time advances, so this frame already counts 0.125 s into
    // Jump. That is why three more frames, not four, reach its end at 0.5 s.
    run(1, 0.125);
    EXPECT_EQ(anim->currentStateName(), "Jump");
    EXPECT_FALSE(anim->getBool("Jumping")) << "the transition consumed the trigger";
    EXPECT_EQ(log->calls, std::vector<std::string>{"JumpStart"}) << "an event at 0 fires on entry";
    run(3, 0.125);  // reaches 0.5, the end
    EXPECT_EQ(log->count("JumpEnd"), 1u);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 1.0f);
    // Jump does not loop: it holds at its end for this one check, and the next frame sees
    // normalised time 1 and leaves.
    run(1, 0.125);  // exit time 1 reached: back to Run
    EXPECT_EQ(anim->currentStateName(), "Run");
    EXPECT_EQ(log->count("JumpEnd"), 1u) << "a held end does not fire again";
    EXPECT_EQ(log->count("JumpStart"), 1u);
}

TEST_F(AnimatorFixture, TriggerWaitsUntilUsedAndResetTriggerClearsIt) {
    anim->play("Jump");
    anim->setTrigger("Jumping");  // no transition from Jump uses it
    // Four frames play Jump's 0.5 s, the exit time then leads back to Run, and there the trigger
    // still waiting starts Jump again by the sixth frame. JumpStart is counted once for play() and
    // once for that second entry.
    run(6, 0.125);
    EXPECT_EQ(anim->currentStateName(), "Jump") << "back in Run the waiting trigger jumped again";
    EXPECT_EQ(log->count("JumpStart"), 2u);

    anim->play("Jump");
    anim->setTrigger("Jumping");
    anim->resetTrigger("Jumping");
    // The same six frames as above, but with the trigger cleared nothing leads out of Run once
    // Jump has ended.
    run(6, 0.125);
    EXPECT_EQ(anim->currentStateName(), "Run");
}

TEST_F(AnimatorFixture, PlayFromNormalisedTime) {
    anim->play("Run", 0, 0.4f);
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.4f);
    // 0.4 + 0.125 = 0.525 of the 1 s loop, so this step passes the event at 0.5.
    run(1, 0.125);
    EXPECT_EQ(log->count("Step1"), 1u);
    anim->play("Run", 0, 0.5f);  // an event exactly at the entry time fires on the first step
    run(1, 0.125);
    EXPECT_EQ(log->count("Step1"), 2u);
    // A state the controller does not have leaves the current one playing.
    anim->play("Nope");
    EXPECT_EQ(anim->currentStateName(), "Run");
}

TEST_F(AnimatorFixture, EventThatChangesStateSkipsTheRestOfThatStep) {
    anim->setFloat("Speed", 11);
    // 11 is above the threshold of 10, so Fly is entered and stands at 0.125 s. Because it may not
    // transition to itself, the next frame goes on to 0.25 instead of entering Fly afresh while
    // Speed stays high.
    run(1, 0.125);
    ASSERT_EQ(anim->currentStateName(), "Fly");
    // Called from inside the animator's own step, while it is still going through Fly's two events
    // at 0.25.
    log->onInterrupt = [&] { anim->play("Run"); };
    run(1, 0.125);  // Fly passes 0.25: "Interrupt" switches to Run, "Step2" must not fire
    EXPECT_EQ(log->calls, std::vector<std::string>{"Interrupt"});
    EXPECT_EQ(anim->currentStateName(), "Run");
    // Cleared so that a later pass through Fly cannot switch the state again.
    log->onInterrupt = nullptr;
    run(1, 0.125);
    EXPECT_EQ(anim->currentStateName(), "Fly") << "Speed still above 10: the any-state transition again";
    // Speed has to drop before play(), or the next frame would go straight to Fly as it just did.
    anim->setFloat("Speed", 1);
    anim->play("Run");
    run(1, 0.125);
    EXPECT_EQ(anim->currentStateName(), "Run");
}

TEST_F(AnimatorFixture, InactiveObjectGetsNoEventsAndReenableRebinds) {
    anim->setBool("isJumping", true);
    anim->play("Jump");
    anim->gameObject().setActive(false);
    run(10, 0.125);
    // Even JumpStart at time 0 is absent: play() does not call events itself, the first step after
    // it does, and an inactive object gets no steps.
    EXPECT_TRUE(log->calls.empty());
    anim->gameObject().setActive(true);
    // Checked without running a frame: activation itself puts back the default state and
    // parameters, dropping the Jump and isJumping set before.
    EXPECT_EQ(anim->currentStateName(), "Run");
    EXPECT_FALSE(anim->getBool("isJumping"));
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 1) << "defaults come back";
}

TEST_F(AnimatorFixture, UnknownParametersWarnOnceAndIdsMatchNames) {
    sb::LogCapture capture;
    anim->setTrigger("Nope");
    anim->setTrigger("Nope");
    anim->setBool("Jumping", true);  // a trigger through a value call
    // Two warnings for three calls: one for "Nope", whose repeat is silent, and one for using a
    // trigger as a bool.
    EXPECT_EQ(capture.entries().size(), 2u);
    EXPECT_NE(capture.texts()[0].find("Nope"), std::string::npos);
    EXPECT_NE(capture.texts()[0].find("Character"), std::string::npos);

    // The setters take a name or its hash; a value written by id is read back by name below, so
    // both reach the same parameter.
    const int mode = sb::Animator::stringToHash("Mode");
    anim->setInteger(mode, 3);
    EXPECT_EQ(anim->getInteger("Mode"), 3);
    anim->setTrigger(sb::Animator::stringToHash("Jumping"));
    run(1, 0.125);
    EXPECT_EQ(anim->currentStateName(), "Jump");
}

TEST_F(AnimatorFixture, InstancesShareTheControllerButNotTheirState) {
    auto tmpl = sb::GameObject::makeTemplate("Prefab");
    tmpl->addComponent<CallLog>();
    auto* a = tmpl->addComponent<sb::Animator>();
    sb::FieldReader reader{tmpl.get(), "prefab"};
    // Read once, on the template. Both instances then point to that one controller, while current
    // state and triggers belong to each animator.
    ASSERT_TRUE(sb::typeOf<sb::Animator>().field("controller")->fromJson(*a, sb::Json::parse(kController), reader));
    auto* x = w.instantiate(*tmpl)->getComponent<sb::Animator>();
    auto* y = w.instantiate(*tmpl)->getComponent<sb::Animator>();
    EXPECT_EQ(x->controller(), y->controller());
    x->setTrigger("Jumping");
    run(1, 0.125);
    EXPECT_EQ(x->currentStateName(), "Jump");
    EXPECT_EQ(y->currentStateName(), "Run");
    // The written form reads back into an equivalent controller.
    auto again = sb::AnimatorController::fromJson(x->controller()->toJson(), "round trip");
    ASSERT_TRUE(again) << again.error().message;
    // Compared as JSON, since the controller read back is a separate object.
    EXPECT_EQ(again.value()->toJson(), x->controller()->toJson());
}

// One condition tried against one value. The value is a float for all types: for Int it is cast,
// for Bool anything but 0 means true.
struct ConditionCase {
    const char* type;
    const char* mode;
    float threshold;
    float value;
    bool taken;
};

TEST(AnimatorConditions, EachModeAgainstItsThreshold) {
    // Greater and Less are strict, so a value equal to the threshold does not pass: 10 is not
    // Greater than 10, and 2 is not Less than 2.
    const ConditionCase cases[] = {
        {"Float", "Greater", 10, 10, false}, {"Float", "Greater", 10, 10.5f, true}, {"Float", "Less", 2, 1.9f, true},
        {"Float", "Less", 2, 2, false},      {"Int", "Equals", 3, 3, true},         {"Int", "Equals", 3, 4, false},
        {"Int", "NotEqual", 3, 3, false},    {"Int", "NotEqual", 3, 2, true},       {"Bool", "If", 0, 1, true},
        {"Bool", "If", 0, 0, false},         {"Bool", "IfNot", 0, 0, true},         {"Bool", "IfNot", 0, 1, false},
    };
    for (const auto& c : cases) {
        // A valid controller that each case alters in place. It names no "default", so the
        // animator starts in A, the first state, and can leave it through this one condition.
        sb::Json j = sb::Json::parse(R"({"parameters": [{"name": "P", "type": "Float"}],
            "layers": [{"states": [{"name": "A"}, {"name": "B"}],
                        "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "P", "mode": "If"}]}]}]})");
        j["parameters"][0]["type"] = c.type;
        j["layers"][0]["transitions"][0]["conditions"][0]["mode"] = c.mode;
        j["layers"][0]["transitions"][0]["conditions"][0]["threshold"] = c.threshold;
        auto ctl = sb::AnimatorController::fromJson(j, "case");
        ASSERT_TRUE(ctl) << ctl.error().message;
        sb::World w;
        auto* a = w.createObject("O")->addComponent<sb::Animator>();
        a->setController(ctl.value());
        // The setter has to match the declared type; a value call on a parameter of another kind
        // is met with a warning, as seen above for a trigger.
        if (std::string(c.type) == "Bool") a->setBool("P", c.value != 0);
        else if (std::string(c.type) == "Int") a->setInteger("P", static_cast<int>(c.value));
        else a->setFloat("P", c.value);
        // The transition has no exit time, so a single frame decides whether it is taken.
        w.frame(0.1);
        EXPECT_EQ(a->currentStateName(), c.taken ? "B" : "A") << c.type << " " << c.mode << " " << c.value;
    }
}

// Each text breaks one rule of the format, and the error must hold both the controller's name and
// a fragment that points to the broken part. For example, an event at 2 s in a state 1 s long must
// be told to lie "within" it, and a transition with neither condition nor exit time is refused
// because it would be taken "every frame".
TEST(AnimatorControllerErrors, NameTheFileTheItemAndTheFix) {
    struct Case {
        const char* json;
        const char* mention;
    } cases[] = {
        {R"({"parameters": []})", "layers"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "exitTime": 1}]}]})", "\"to\""},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "X", "mode": "If"}]}]}]})",
         "\"X\" is not declared"},
        {R"({"parameters": [{"name": "T", "type": "Trigger"}], "layers": [{"states": [{"name": "A"}],
             "transitions": [{"to": "A", "conditions": [{"parameter": "T", "mode": "Greater"}]}]}]})",
         "cannot use mode Greater"},
        {R"({"layers": [{"states": [{"name": "A", "length": 1, "events": [{"time": 2, "function": "F"}]}]}]})", "within"},
        {R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"to": "A"}]}]})", "every frame"},
        {R"({"parameters": [{"name": "P", "type": "Colour"}], "layers": [{"states": [{"name": "A"}]}]})", "\"type\""},
        {R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", "twice"},
        {R"({"layers": [{"default": "Q", "states": [{"name": "A"}]}]})", "\"default\""},
    };
    for (const auto& c : cases) {
        auto r = sb::AnimatorController::fromJson(sb::Json::parse(c.json), "hero.controller");
        ASSERT_FALSE(r) << c.json;
        EXPECT_NE(r.error().message.find("hero.controller"), std::string::npos) << r.error().message;
        EXPECT_NE(r.error().message.find(c.mention), std::string::npos) << r.error().message;
    }
}

}  // namespace
