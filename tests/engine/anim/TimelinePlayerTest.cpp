// Timelines: objects shown and hidden at the right times, signals once per pass,
// scaled time, end-of-play states, copies pointing at their own objects.
#include <gtest/gtest.h>

#include "CallLog.h"
#include "engine/anim/TimelinePlayer.h"

namespace {

using animtest::CallLog;

class Timeline : public ::testing::Test {
protected:
    void SetUp() override {
        auto* o = w.createObject("Intro");
        log = o->addComponent<CallLog>();
        player = o->addComponent<sb::TimelinePlayer>();
        camera = w.createObject("IntroCamera");
        camera->setActive(false);
        banner = w.createObject("Banner");
        late = w.createObject("Late");
        player->setDuration(4);
        player->addActivation(*camera, 1, 3);                                 // revert: hidden again at the end
        player->addActivation(*banner, 0, 2, sb::PostPlayback::Inactive);     // shown at start, hidden at the end
        player->addActivation(*late, 2.5, 10, sb::PostPlayback::LeaveAsIs);   // runs past the end
        // With no receiver given, the signal goes to the player's own object. That is why the log
        // is a component of the same object: its "Mark" operation receives the string argument.
        player->addSignal(0, nullptr, "Mark", sb::CallArgument{std::string("start")});
        player->addSignal(2, nullptr, "Mark", sb::CallArgument{std::string("mid")});
        player->addSignal(4, nullptr, "Mark", sb::CallArgument{std::string("end")});
    }
    // The default step of 0.25 is exact in binary, so repeated steps add up without rounding. The
    // tests rely on this when they compare times for equality and expect a clip edge or signal in
    // one particular frame.
    void run(int frames, double dt = 0.25) {
        for (int i = 0; i < frames; ++i) w.frame(dt);
    }
    // Active flags of camera, banner, late.
    std::string shown() const {
        return std::string(camera->activeSelf() ? "C" : "-") + (banner->activeSelf() ? "B" : "-") + (late->activeSelf() ? "L" : "-");
    }
    sb::World w;
    CallLog* log = nullptr;
    sb::TimelinePlayer* player = nullptr;
    sb::GameObject *camera = nullptr, *banner = nullptr, *late = nullptr;
};

TEST_F(Timeline, ShowsAndHidesItsObjectsAtTheRightTimes) {
    // Nothing is applied before play(): the objects are as SetUp left them, with only the camera
    // switched off.
    EXPECT_EQ(shown(), "-BL");
    // Hidden by hand so that its later appearance can only come from its track.
    late->setActive(false);
    player->play();
    EXPECT_EQ(shown(), "-B-") << "applied at once on play";
    // Expected after each 0.25 s step, worked out from the clips [1,3), [0,2), [2.5,10).
    const char* expected[] = {"-B-", "-B-", "-B-", "CB-", "CB-", "CB-", "CB-", "C--",
                              "C--", "C-L", "C-L", "--L", "--L", "--L", "--L"};
    // Entry i is the state after i + 1 steps. A clip includes its start and excludes its end: the
    // camera appears at i = 3 (1.0 s) and goes at i = 11 (3.0 s), and the banner goes at i = 7
    // (2.0 s).
    for (int i = 0; i < 15; ++i) {
        run(1);
        EXPECT_EQ(shown(), expected[i]) << "at " << (i + 1) * 0.25 << " s";
    }
    EXPECT_TRUE(player->isPlaying());
    run(1);  // 4.0: the end
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(shown(), "--L") << "revert: hidden as before; inactive; left as is";
    // The frame numbers follow from the step: 2 / 0.25 = 8 and 4 / 0.25 = 16. The signal at time 0
    // is logged in frame 1, because play() itself sends nothing and the first frame does.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Mark:start@1", "Mark:mid@8", "Mark:end@16"}))
        << "each signal once, in the frame that reaches its time";
}

TEST_F(Timeline, RunsInScaledTime) {
    player->play();
    w.time().timeScale = 0;
    run(20);
    EXPECT_DOUBLE_EQ(player->time(), 0);
    EXPECT_EQ(shown(), "-B-");
    // From here each frame of 0.25 s counts double, so two frames give 2 * 0.25 * 2 = 1 s, exactly
    // where the camera's clip starts.
    w.time().timeScale = 2;
    run(2);  // 1 s of game time
    EXPECT_DOUBLE_EQ(player->time(), 1);
    EXPECT_TRUE(camera->activeSelf());
}

TEST_F(Timeline, PlayWhilePlayingContinuesStopRevertsAndReplayStartsOver) {
    player->play();
    run(6);  // 1.5
    player->play();
    EXPECT_DOUBLE_EQ(player->time(), 1.5);
    player->stop();
    // At 1.5 s the camera and banner are both on. Stopping early still applies the end states: the
    // camera reverts to hidden and the banner becomes inactive. Late was switched off at play,
    // since its clip starts only at 2.5.
    EXPECT_EQ(shown(), "---") << "Late was hidden by the track and is left so";
    EXPECT_DOUBLE_EQ(player->time(), 0);
    int stops = 0;
    // Set after the explicit stop() above, so only the coming play is counted. Its 20 frames are 5
    // s, which passes the 4 s end once.
    player->setStoppedCallback([&] { ++stops; });
    player->play();
    run(20);
    EXPECT_EQ(stops, 1);
    // Six frames ran before the stop, so the first frame of the second play is number 7.
    EXPECT_EQ(log->count("Mark:start@7"), 1u) << "signals fire again on the new play";
}

TEST_F(Timeline, LoopFiresSignalsEachPassAndHoldStaysAtTheEnd) {
    player->setWrapMode(sb::TimelineWrap::Loop);
    player->play();
    run(40);  // 10 s: passes start at 0, 4, 8
    EXPECT_TRUE(player->isPlaying());
    size_t starts = 0;
    // Matches the prefix only, because the frame number at the end differs from pass to pass.
    // rfind with position 0 tests just the start of the string, and each match adds 1.
    for (const auto& c : log->calls) starts += c.rfind("Mark:start", 0) == 0;
    EXPECT_EQ(starts, 3u);
    // 10 s less two full passes of 4 s leaves 2 s into the third.
    EXPECT_NEAR(player->time(), 2, 1e-9);

    player->stop();
    player->setWrapMode(sb::TimelineWrap::Hold);
    player->play();
    // 30 frames are 7.5 s, well past the end. Hold keeps the time at 4 and the player playing. At
    // 4 only Late's clip, [2.5, 10), still covers the time.
    run(30);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 4);
    EXPECT_EQ(shown(), "--L");
}

TEST_F(Timeline, DeactivatingThePlayerStopsItAndSetTimeAppliesWithoutSignals) {
    player->play();
    // Jumps before the first frame has run, so the signal at 0 has not been sent yet and is
    // skipped along with the one at 2. At 2.75 the banner's clip is over, and the other two are
    // running.
    player->setTime(2.75);
    EXPECT_EQ(shown(), "C-L");
    run(1);
    EXPECT_EQ(log->calls.size(), 0u) << "the jump over 0 and 2 fires nothing";
    player->gameObject().setActive(false);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(camera->activeSelf());

    // Destroyed while playing (its scene going away): the targets are left alone.
    player->gameObject().setActive(true);
    player->play();
    // Stops at 1.5 s, where the camera and banner are both shown. Either end state would hide its
    // object, so a player that applied them on destruction would fail the checks below.
    run(6);
    ASSERT_TRUE(camera->activeSelf());
    w.destroy(&player->gameObject());
    // Destruction takes effect at the end of a frame, so one has to run before the targets are
    // checked. It only reaches 1.75 s, still inside both clips.
    w.frame(0.25);
    EXPECT_TRUE(camera->activeSelf());
    EXPECT_TRUE(banner->activeSelf()) << "not switched to its post-playback state (inactive) either";
}

TEST(TimelineCopies, TracksAndSignalsPointIntoTheCopy) {
    sb::World w;
    auto tmpl = sb::GameObject::makeTemplate("TakeOff");
    auto* rig = tmpl->addTemplateChild("Rig");
    rig->setActive(false);
    tmpl->addComponent<CallLog>();
    auto* p = tmpl->addComponent<sb::TimelinePlayer>();
    // The template's root is what the reader resolves paths such as "Rig" against.
    sb::FieldReader reader{tmpl.get(), "takeoff.prefab"};
    const sb::TypeInfo& type = sb::typeOf<sb::TimelinePlayer>();
    ASSERT_TRUE(type.field("duration")->fromJson(*p, 2, reader));
    ASSERT_TRUE(type.field("activationTracks")->fromJson(
        *p, sb::Json::parse(R"([{"target": {"path": "Rig"}, "clips": [[0.5, 1.5]]}])"), reader));
    ASSERT_TRUE(type.field("signals")->fromJson(
        *p, sb::Json::parse(R"([{"time": 1, "receiver": {"path": ""}, "function": "Mark", "argument": "go"}])"), reader));
    // References are completed by these deferred steps, so they must run before the template is
    // copied.
    for (auto& fix : reader.fixups) ASSERT_TRUE(fix());

    auto* a = w.instantiate(*tmpl);
    auto* b = w.instantiate(*tmpl);
    a->getComponent<sb::TimelinePlayer>()->play();
    // 0.75 s lies inside the clip [0.5, 1.5). Only the first copy plays, so a track still pointing
    // at the template or at the other copy would show up in the next checks.
    for (int i = 0; i < 3; ++i) w.frame(0.25);
    EXPECT_TRUE(a->find("Rig")->activeSelf());
    EXPECT_FALSE(b->find("Rig")->activeSelf());
    EXPECT_FALSE(rig->activeSelf());
    // Moves on to 1.25 s, past the signal at 1, which must reach the first copy's log alone.
    for (int i = 0; i < 2; ++i) w.frame(0.25);
    EXPECT_EQ(a->getComponent<CallLog>()->calls.size(), 1u);
    EXPECT_TRUE(b->getComponent<CallLog>()->calls.empty());
    // Writing the target relative to the copy gives "Rig" again, so the reference lies within that
    // copy.
    EXPECT_EQ(type.field("activationTracks")->toJson(*a->getComponent<sb::TimelinePlayer>(), {a})[0]["target"]["path"], "Rig");

    // A clip that ends before it starts must be refused when read.
    sb::ActivationTrack bad;
    EXPECT_FALSE(sb::FieldTraits<sb::ActivationTrack>::fromJson(sb::Json::parse(R"({"clips": [[2, 1]]})"), bad, reader));
}

}  // namespace
