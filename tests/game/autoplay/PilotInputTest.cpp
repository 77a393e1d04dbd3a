// What a pilot writes reaches the engine's input as a device's events do: each event
// in the frame its delay names, gestures as whole touches, typed text in the selected
// field only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/UiTextInput.h"
#include "game/autoplay/PilotInput.h"

namespace {

using game::InputFeeder;
using game::PilotInput;
using sb::TouchPhase;

// A copy of what the tests compare, taken because the input's own touches change with the next
// sample.
struct Seen {
    TouchPhase phase;
    glm::vec2 position;
};

// Frames of feeding and sampling; per frame, the touches the game reads.
std::vector<std::vector<Seen>> play(sb::World& world, const PilotInput& written, int frames) {
    // One feeder serves the whole run, since events with a delay wait in it from frame to frame.
    // Everything is added before the first deliver, so delay 0 means frame 0.
    InputFeeder feeder;
    feeder.add(written.events());
    std::vector<std::vector<Seen>> out;
    for (int f = 0; f < frames; ++f) {
        // Delivery has to come before sampling: the sample is what the touch reads below see, and
        // in the other order an event would show up a frame late.
        feeder.deliver(world);
        world.input().sampleFrame(1.0 / 60);
        std::vector<Seen> touches;
        for (int i = 0; i < world.input().touchCount(); ++i)
            touches.push_back({world.input().getTouch(i).phase, world.input().getTouch(i).position});
        // A frame without touches is stored as an empty list, which keeps the index in the result
        // equal to the frame number.
        out.push_back(touches);
    }
    return out;
}

TEST(PilotInput, GesturesArriveAsWholeTouchesInTheirFrames) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*write)(PilotInput&);
        // An empty inner list is a frame in which no touch may be seen; the one closing each row
        // checks that the touch is gone after Ended.
        std::vector<std::vector<TouchPhase>> frames;  // phases the game sees, frame by frame
        glm::vec2 last;                               // where the touch ends
    };
    // A tap takes two frames, Began then Ended, and a delay of 2 puts two empty frames before it.
    // The second argument of swipe is an offset: from (640, 250) by (0, 180) the touch ends at
    // (640, 430).
    const Case cases[] = {
        {"tap", [](PilotInput& p) { p.tap({100, 200}); }, {{TouchPhase::Began}, {TouchPhase::Ended}, {}}, {100, 200}},
        {"tap two frames late", [](PilotInput& p) { p.tap({100, 200}, 2); },
         {{}, {}, {TouchPhase::Began}, {TouchPhase::Ended}, {}}, {100, 200}},
        {"swipe up", [](PilotInput& p) { p.swipe({640, 250}, {0, 180}); },
         {{TouchPhase::Began}, {TouchPhase::Moved}, {TouchPhase::Moved}, {TouchPhase::Moved}, {TouchPhase::Ended}, {}},
         {640, 430}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so no touch is carried over from the row before.
        sb::World world;
        PilotInput written;
        c.write(written);
        const auto seen = play(world, written, int(c.frames.size()));
        // Both coordinates start at -1, which no row expects, so a row whose touches never arrive
        // cannot pass the position check.
        glm::vec2 last{-1};
        for (size_t f = 0; f < c.frames.size(); ++f) {
            // An ASSERT, because the inner loop indexes the expected phases by the touches seen.
            ASSERT_EQ(seen[f].size(), c.frames[f].size()) << "frame " << f;
            for (size_t i = 0; i < seen[f].size(); ++i) {
                EXPECT_EQ(seen[f][i].phase, c.frames[f][i]) << "frame " << f;
                last = seen[f][i].position;
            }
        }
        EXPECT_EQ(last, c.last);
    }
}

TEST(PilotInput, TiltAndKeysReachTheInput) {
    sb::World world;
    PilotInput written;
    written.tilt(-0.4f);
    written.keyDown(sb::Key::Space);
    written.keyUp(sb::Key::Space, 1);
    InputFeeder feeder;
    feeder.add(written.events());
    feeder.deliver(world);
    world.input().sampleFrame(1.0 / 60);
    // The tilt becomes x of the acceleration, with y at 0 and z at -1.
    EXPECT_EQ(world.input().acceleration(), glm::vec3(-0.4f, 0, -1));
    EXPECT_TRUE(world.input().getKeyDown(sb::Key::Space));
    // The key's release has a delay of one frame, so it is still waiting after the first delivery;
    // the second delivery hands it over and leaves the feeder idle.
    EXPECT_FALSE(feeder.idle());
    feeder.deliver(world);
    world.input().sampleFrame(1.0 / 60);
    EXPECT_TRUE(world.input().getKeyUp(sb::Key::Space));
    EXPECT_TRUE(feeder.idle());
}

TEST(PilotInput, TypedTextGoesToTheSelectedFieldOnly) {
    sb::World world;
    auto* chosen = world.createObject("Chosen")->addComponent<sb::UiTextInput>();
    auto* other = world.createObject("Other")->addComponent<sb::UiTextInput>();
    PilotInput written;
    written.type("before");  // nothing selected yet: goes nowhere
    InputFeeder feeder;
    feeder.add(written.events());
    // Text delivered while no field is selected is dropped, not held back: otherwise the chosen
    // field would end up with "beforePilot1234".
    feeder.deliver(world);
    chosen->setSelected(true);
    // Without this, the events of "before" would be added to the feeder a second time, now with a
    // field selected.
    written.clear();
    written.type("Pilot1234");
    feeder.add(written.events());
    feeder.deliver(world);
    EXPECT_EQ(chosen->text, "Pilot1234");
    EXPECT_EQ(other->text, "");
}

}  // namespace
