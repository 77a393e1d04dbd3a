/*
 * Drives an sb::Input by hand, with no window or device: each test queues key, pointer or
 * acceleration events, calls sampleFrame and compares what the getters report. Nothing queued
 * shows until the next sample, so the order of events, sample and check is itself part of what is
 * tested. One sample takes at most one change per key or finger, and later changes wait for later
 * samples. Keys are compared as KeyState triples and single-finger touches through expectFrames,
 * which does its own sampling between rows. Each test builds its own Input, so no state passes
 * from one to another.
 */
#include "engine/core/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sb::Key;
using sb::TouchPhase;

// The expected values of the smoothed axis test are worked out from this length, so changing it
// means recomputing them.
constexpr double kFrame = 0.1;  // seconds per frame in these tests: axis steps of 0.3

// held / went down / went up of one key in one frame.
struct KeyState {
    // The tables fill these by position, so {true, true, false} reads as held, just pressed, not
    // released. Reordering the fields would silently change what each row means.
    bool held, down, up;
    bool operator==(const KeyState&) const = default;
};

// Reads the state of the last sample without advancing it, so it can be called for several keys
// within one frame.
KeyState stateOf(const sb::Input& in, Key k) { return {in.getKey(k), in.getKeyDown(k), in.getKeyUp(k)}; }

// Lets gtest print a failed comparison in words instead of raw bytes. It has to sit in the same
// namespace as KeyState to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const KeyState& s) {
    return os << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}

// One press goes through four states: idle, down and held, held alone, then up with held already
// false. The last sample shows that the up edge is gone one frame later. A stays idle throughout,
// so an event for one key must not leak into another.
TEST(InputKeysTest, EdgesLastOneFrameAndHeldLastsUntilRelease) {
    sb::Input in;
    in.sampleFrame(kFrame);
    EXPECT_EQ(stateOf(in, Key::Space), (KeyState{false, false, false}));
    in.pressKey(Key::Space);
    EXPECT_FALSE(in.getKeyDown(Key::Space)) << "events wait for the next sample";
    in.sampleFrame(kFrame);
    EXPECT_EQ(stateOf(in, Key::Space), (KeyState{true, true, false}));
    in.pressKey(Key::Space);  // keyboard auto-repeat: no new edge
    in.sampleFrame(kFrame);
    EXPECT_EQ(stateOf(in, Key::Space), (KeyState{true, false, false}));
    in.releaseKey(Key::Space);
    in.sampleFrame(kFrame);
    EXPECT_EQ(stateOf(in, Key::Space), (KeyState{false, false, true}));
    in.sampleFrame(kFrame);
    EXPECT_EQ(stateOf(in, Key::Space), (KeyState{false, false, false}));
    EXPECT_EQ(stateOf(in, Key::A), (KeyState{false, false, false}));
}

TEST(InputKeysTest, PressesBetweenFramesAreNeverLost) {
    // Each key changes at most once per frame; the rest waits, in order.
    sb::Input in;
    // Four Space changes need four samples, giving down, up, down, up on frames 0 to 3. Return has
    // two changes and is finished on frame 1. Frame 4 checks that nothing is left over.
    in.pressKey(Key::Space);
    in.releaseKey(Key::Space);
    in.pressKey(Key::Space);
    in.releaseKey(Key::Space);
    in.pressKey(Key::Return);  // another key is not held back by Space
    in.releaseKey(Key::Return);
    const std::vector<KeyState> space = {{true, true, false}, {false, false, true}, {true, true, false},
                                         {false, false, true}, {false, false, false}};
    const std::vector<KeyState> enter = {{true, true, false}, {false, false, true}, {false, false, false},
                                         {false, false, false}, {false, false, false}};
    for (size_t frame = 0; frame < space.size(); ++frame) {
        in.sampleFrame(kFrame);
        EXPECT_EQ(stateOf(in, Key::Space), space[frame]) << "frame " << frame;
        EXPECT_EQ(stateOf(in, Key::Return), enter[frame]) << "frame " << frame;
    }
}

TEST(InputKeysTest, NamesRoundTripAndAcceptAliasesAndAnyCase) {
    // Casting the index relies on the key values running from 0 up to Count without gaps. The
    // round trip also needs a distinct name for each key: if two shared one, keyFromName could
    // give back just one of them and the other would fail.
    for (size_t i = 0; i < size_t(Key::Count); ++i) {
        Key k = Key(i);
        EXPECT_EQ(sb::keyFromName(sb::keyName(k)), k) << sb::keyName(k);
    }
    struct Case {
        const char* name;
        std::optional<Key> key;
    };
    // Aliases map several names to one key, but the match is on the whole name: "spacebar" begins
    // with "space" and still gives nullopt, as does the empty name.
    const Case cases[] = {{"space", Key::Space}, {"d", Key::D}, {"left", Key::Left}, {"escape", Key::Escape},
                          {"enter", Key::Return}, {"return", Key::Return}, {"f11", Key::F11},
                          {"Space", Key::Space}, {"LEFT SHIFT", Key::LeftShift}, {"7", Key::Num7},
                          {"", std::nullopt}, {"spacebar", std::nullopt}, {"f13", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(sb::keyFromName(c.name), c.key) << "'" << c.name << "'";
}

TEST(InputAxesTest, RawAxesFollowArrowsAndLetters) {
    struct Case {
        std::vector<Key> held;
        float horizontal, vertical;
    };
    // Opposite keys cancel, so D with Left gives 0, while two keys for the same direction do not
    // add up: Right with D gives 1, not 2. The two axes are independent, as W with Left shows.
    const Case cases[] = {
        {{}, 0, 0},
        {{Key::Right}, 1, 0},
        {{Key::A}, -1, 0},
        {{Key::D, Key::Left}, 0, 0},
        {{Key::Right, Key::D}, 1, 0},
        {{Key::Up}, 0, 1},
        {{Key::S}, 0, -1},
        {{Key::W, Key::Left}, -1, 1},
    };
    for (const Case& c : cases) {
        // A new Input for each case, since keys held in one row would otherwise still be held in
        // the next.
        sb::Input in;
        for (Key k : c.held) in.pressKey(k);
        in.sampleFrame(kFrame);
        EXPECT_EQ(in.getAxisRaw("Horizontal"), c.horizontal) << c.held.size();
        EXPECT_EQ(in.getAxisRaw("Vertical"), c.vertical) << c.held.size();
    }
}

TEST(InputAxesTest, SmoothedAxisRampsReturnsAndSnapsOnReversal) {
    sb::Input in;
    // Queues the presses, then the releases, runs one sample and returns the axis after it. Each
    // call is therefore exactly one frame, and the expectations below depend on the calls before
    // them.
    auto frame = [&](std::vector<Key> press, std::vector<Key> release) {
        for (Key k : press) in.pressKey(k);
        for (Key k : release) in.releaseKey(k);
        in.sampleFrame(kFrame);
        return in.getAxis("Horizontal");
    };
    // Worked by hand: 3 units/s × 0.1 s = 0.3 per frame, clamped to [-1, 1].
    EXPECT_NEAR(frame({Key::D}, {}), 0.3f, 1e-6);
    EXPECT_NEAR(frame({}, {}), 0.6f, 1e-6);
    EXPECT_NEAR(frame({}, {}), 0.9f, 1e-6);
    // 0.9 + 0.3 would be 1.2, so this is where the upper clamp shows.
    EXPECT_NEAR(frame({}, {}), 1.0f, 1e-6);
    EXPECT_NEAR(frame({}, {Key::D}), 0.7f, 1e-6);  // released: back towards 0
    EXPECT_NEAR(frame({}, {}), 0.4f, 1e-6);
    // The axis stood at 0.4. Without the snap one step would only bring it to 0.1; starting again
    // from 0 gives -0.3.
    EXPECT_NEAR(frame({Key::Left}, {}), -0.3f, 1e-6);  // reversal snaps to 0 first
    EXPECT_NEAR(frame({}, {}), -0.6f, 1e-6);
    EXPECT_NEAR(frame({}, {Key::Left}), -0.3f, 1e-6);
    EXPECT_NEAR(frame({}, {}), 0.0f, 1e-6);
    EXPECT_NEAR(frame({}, {}), 0.0f, 1e-6);  // no overshoot past 0
    EXPECT_EQ(in.getAxis("Vertical"), 0.0f);
}

// One expected frame for expectFrames. With a count of 0 the other fields are not compared, so
// such rows leave them empty.
struct TouchFrame {
    int count;
    TouchPhase phase;  // of the first touch
    glm::vec2 position;
    glm::vec2 delta;
};

// The caller must have sampled once already: row 0 is checked against the current state, and each
// later row takes one sample first. Works for finger 4 only, and looks at no touch but the first.
// The return type must be void because ASSERT_EQ returns from the function; it ends this helper,
// not the calling test.
void expectFrames(sb::Input& in, const std::vector<TouchFrame>& frames) {
    for (size_t f = 0; f < frames.size(); ++f) {
        if (f > 0) in.sampleFrame(kFrame);
        ASSERT_EQ(in.touchCount(), frames[f].count) << "frame " << f;
        if (frames[f].count == 0) continue;
        const sb::Touch& t = in.getTouch(0);
        EXPECT_EQ(t.fingerId, 4) << "frame " << f;
        EXPECT_EQ(t.phase, frames[f].phase) << "frame " << f;
        EXPECT_EQ(t.position, frames[f].position) << "frame " << f;
        EXPECT_EQ(t.deltaPosition, frames[f].delta) << "frame " << f;
    }
}

TEST(InputTouchTest, DragGoesThroughEveryPhaseWithDeltasSinceTheLastFrame) {
    sb::Input in;
    in.pointerDown(4, {100, 50});
    in.sampleFrame(kFrame);
    // Both moves are queued after the first sample, so row 0 still sees Began at the old position.
    // The next sample takes them together: (120, 80) - (100, 50) = (20, 30).
    in.pointerMove(4, {110, 60});
    in.pointerMove(4, {120, 80});  // several moves in one frame add up
    std::vector<TouchFrame> frames = {
        {1, TouchPhase::Began, {100, 50}, {0, 0}},
        {1, TouchPhase::Moved, {120, 80}, {20, 30}},
    };
    expectFrames(in, frames);
    in.sampleFrame(kFrame);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(in.getTouch(0).deltaPosition, glm::vec2(0));
    // The lift carries its own position, so the last delta is (125, 90) - (120, 80) = (5, 10). An
    // ended touch stays listed for one frame and is gone at the next sample.
    in.pointerUp(4, {125, 90});
    in.sampleFrame(kFrame);
    expectFrames(in, {{1, TouchPhase::Ended, {125, 90}, {5, 10}}, {0, {}, {}, {}}});
}

TEST(InputTouchTest, TapsAndSwipesBetweenFramesAreSeenAsBeganThenEnded) {
    sb::Input in;
    in.pointerDown(4, {10, 10});
    in.pointerUp(4, {10, 10});
    in.sampleFrame(kFrame);
    expectFrames(in, {{1, TouchPhase::Began, {10, 10}, {0, 0}},
                      {1, TouchPhase::Ended, {10, 10}, {0, 0}},
                      {0, {}, {}, {}}});

    // A whole upward swipe between two frames keeps its full travel.
    in.pointerDown(4, {200, 100});
    in.pointerMove(4, {200, 150});
    in.pointerUp(4, {200, 300});
    in.sampleFrame(kFrame);
    expectFrames(in, {{1, TouchPhase::Began, {200, 100}, {0, 0}},
                      {1, TouchPhase::Ended, {200, 300}, {0, 200}},
                      {0, {}, {}, {}}});

    // Tap, tap again: the second touch begins after the first has ended.
    in.pointerDown(4, {1, 1});
    in.pointerUp(4, {1, 1});
    in.pointerDown(4, {2, 2});
    in.pointerUp(4, {2, 2});
    in.sampleFrame(kFrame);
    expectFrames(in, {{1, TouchPhase::Began, {1, 1}, {0, 0}},
                      {1, TouchPhase::Ended, {1, 1}, {0, 0}},
                      {1, TouchPhase::Began, {2, 2}, {0, 0}},
                      {1, TouchPhase::Ended, {2, 2}, {0, 0}},
                      {0, {}, {}, {}}});
}

TEST(InputTouchTest, SeveralFingersKeepTheirOrderAndCancelEndsOne) {
    sb::Input in;
    in.pointerDown(1, {0, 0});
    in.sampleFrame(kFrame);
    in.pointerDown(2, {50, 50});
    in.pointerMove(1, {5, 0});
    in.pointerMove(9, {7, 7});  // unknown pointer: ignored
    in.sampleFrame(kFrame);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).fingerId, 1);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.getTouch(1).fingerId, 2);
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Began);

    // The canceled finger keeps index 0 for one more frame. After that it is dropped and finger 2
    // moves down from index 1 to 0, so an index identifies a touch only within a frame; fingerId
    // is what lasts.
    in.pointerCancel(1);
    in.sampleFrame(kFrame);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(in.getTouch(1).phase, TouchPhase::Stationary);
    in.sampleFrame(kFrame);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).fingerId, 2);
}

TEST(InputTouchTest, PrimaryPointerActsAsMouseButtonZero) {
    sb::Input in;
    struct Frame {
        bool held, down, up;
        glm::vec2 position;
    };
    // Down and up arrive before any sample, so the button also spreads them over two frames, each
    // with the position of its own event.
    in.pointerDown(0, {30, 40});
    in.pointerUp(0, {35, 45});
    std::vector<Frame> expected = {{true, true, false, {30, 40}}, {false, false, true, {35, 45}},
                                   {false, false, false, {35, 45}}};  // position stays where last seen
    for (size_t f = 0; f < expected.size(); ++f) {
        in.sampleFrame(kFrame);
        EXPECT_EQ(in.getMouseButton(0), expected[f].held) << "frame " << f;
        EXPECT_EQ(in.getMouseButtonDown(0), expected[f].down) << "frame " << f;
        EXPECT_EQ(in.getMouseButtonUp(0), expected[f].up) << "frame " << f;
        EXPECT_EQ(in.mousePosition(), expected[f].position) << "frame " << f;
        EXPECT_FALSE(in.getMouseButton(1));
    }

    // Two fingers: the button stays down until the last one lifts.
    in.pointerDown(0, {1, 1});
    in.pointerDown(1, {2, 2});
    in.sampleFrame(kFrame);
    // Finger 1 is still down, so lifting finger 0 gives no up edge. One sample later the mouse
    // position is that of the remaining finger, (2, 2).
    in.pointerUp(0, {1, 1});
    in.sampleFrame(kFrame);
    EXPECT_TRUE(in.getMouseButton(0));
    EXPECT_FALSE(in.getMouseButtonUp(0));
    in.sampleFrame(kFrame);
    EXPECT_EQ(in.mousePosition(), glm::vec2(2, 2));
}

// A reading set before the first sample is not visible yet, so the getter still gives zero.
// Sampling does not use the reading up: it stays until another one is set.
TEST(InputTest, AccelerationChangesOnlyAtTheNextSample) {
    sb::Input in;
    in.setAcceleration({0.2f, -0.9f, -0.3f});
    EXPECT_EQ(in.acceleration(), glm::vec3(0));
    in.sampleFrame(kFrame);
    EXPECT_EQ(in.acceleration(), glm::vec3(0.2f, -0.9f, -0.3f));
    in.sampleFrame(kFrame);  // no new reading: the last one holds
    EXPECT_EQ(in.acceleration(), glm::vec3(0.2f, -0.9f, -0.3f));
}

}  // namespace
