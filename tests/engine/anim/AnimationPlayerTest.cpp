// Named clips: fades drive values by name and the active flag, end once, loop per pass.
#include <gtest/gtest.h>

#include "CallLog.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"

namespace {

using animtest::CallLog;

// Plays small named clips on an object and checks what their curves and events do to it as time
// passes. SetUp reads the clips from JSON through the "clips" field and puts a CallLog on the same
// object, which records the alphas set and the events called. A test then starts a clip, steps the
// world with run() and compares the log and the object with the keys. The last test gives the same
// field numbers it must refuse.
const char* kClips = R"([
  {"name": "FadeIn", "length": 1, "curves": [{"property": "SetAlpha", "keys": [[0, 0], [1, 1]]},
                                             {"path": "Cover", "property": "active", "keys": [[0, 1], [0.5, 1], [0.6, 0]]}],
   "events": [{"time": 1, "function": "Mark", "argument": "in"}]},
  {"name": "Fadeout", "length": 0.5, "curves": [{"property": "SetAlpha", "keys": [[0, 1], [0.5, 0]]}]},
  {"name": "Pulse", "length": 0.5, "loop": true, "curves": [{"property": "localScale.y", "keys": [[0, 1], [0.25, 2], [0.5, 1]]}],
   "events": [{"time": 0.25, "function": "Mark", "argument": "beat"}]}])";

class Clips : public ::testing::Test {
protected:
    void SetUp() override {
        auto* o = w.createObject("Fade");
        cover = w.createObject("Cover", o);
        // Off beforehand, so that finding it active right after play() proves FadeIn's first
        // "active" key was applied.
        cover->setActive(false);
        log = o->addComponent<CallLog>();
        player = o->addComponent<sb::AnimationPlayer>();
        sb::FieldReader reader{o, "fade"};
        ASSERT_TRUE(sb::typeOf<sb::AnimationPlayer>().field("clips")->fromJson(*player, sb::Json::parse(kClips), reader));
    }
    // Steps of 0.125 s add up exactly in binary, so the clips land on 0.25, 0.5 and 1 without
    // rounding just short of a key or an event.
    void run(int frames, double dt = 0.125) {
        for (int i = 0; i < frames; ++i) w.frame(dt);
    }
    sb::World w;
    sb::GameObject* cover = nullptr;
    CallLog* log = nullptr;
    sb::AnimationPlayer* player = nullptr;
};

TEST_F(Clips, FadeAppliesAtOnceFollowsTheCurveAndEndsOnce) {
    ASSERT_TRUE(player->play("FadeIn"));
    ASSERT_EQ(log->alphas, std::vector<float>{0.0f}) << "the first values apply on play";
    EXPECT_TRUE(cover->activeSelf());
    run(4);
    EXPECT_FLOAT_EQ(log->alphas.back(), 0.5f);
    EXPECT_TRUE(player->isPlaying("FadeIn"));
    run(1);  // 0.625: past the cover's switch-off
    EXPECT_FALSE(cover->activeSelf());
    run(3);  // reaches 1
    EXPECT_FLOAT_EQ(log->alphas.back(), 1.0f);
    EXPECT_FALSE(player->isPlaying());
    // Function, argument and frame: 4 + 1 + 3 frames of 0.125 s make the 1 s at which the event
    // stands.
    EXPECT_EQ(log->count("Mark:in@8"), 1u) << "the frame that reaches 1 s";
    const size_t n = log->alphas.size();
    run(4);
    EXPECT_EQ(log->alphas.size(), n) << "a stopped clip leaves the values as they ended";
    EXPECT_EQ(log->calls.size(), 1u);
    EXPECT_EQ(player->currentClipName(), "FadeIn");
}

TEST_F(Clips, PlayingAnotherClipRestartsAndUnknownClipKeepsTheCurrent) {
    player->play("FadeIn");
    run(2);
    player->play("Fadeout");
    // Fadeout's first key, 1, replaces the 0.25 that FadeIn had reached after two frames.
    EXPECT_FLOAT_EQ(log->alphas.back(), 1.0f);
    sb::LogCapture capture;
    EXPECT_FALSE(player->play("FadeOut"));  // a different name: not in this player
    EXPECT_TRUE(capture.contains("AnimationPlayer on \"Fade\": no clip \"FadeOut\"; add it to its clips"));
    EXPECT_TRUE(player->isPlaying("Fadeout"));
    // 4 * 0.125 s is Fadeout's whole length, so it ends here only if the refused play() left it
    // running undisturbed.
    run(4);
    EXPECT_FLOAT_EQ(log->alphas.back(), 0.0f);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(log->calls.empty()) << "FadeIn was cut before its end event";
}

TEST_F(Clips, LoopingClipFiresPerPassAndHoldsWhileTimeIsStopped) {
    player->play("Pulse");
    run(2);  // 0.25
    EXPECT_FLOAT_EQ(player->gameObject().transform().localScale().y, 2.0f);
    run(6);  // 1.0: passes at 0.25, 0.75
    EXPECT_EQ(log->calls.size(), 2u);
    w.time().timeScale = 0;
    run(8);
    EXPECT_EQ(log->calls.size(), 2u);
    player->setIgnoreTimeScale(true);
    // Clip time goes on from 1.0 to 1.5 and passes the beat at 1.25, though timeScale is still 0.
    run(4);  // unscaled 0.5 more
    EXPECT_EQ(log->calls.size(), 3u);
    // Called by name, as scene content does.
    player->gameObject().sendMessage("Play", std::string("FadeIn"));
    EXPECT_TRUE(player->isPlaying("FadeIn"));
}

}  // namespace

// Clips come from content files: numbers a float cannot hold are refused with the
// clip's name, not turned into infinities that the clip's own text cannot carry.
TEST(ClipFields, NumbersBeyondAFloatAreRefused) {
    // The largest float is about 3.4e38, while a double holds all three numbers. Each text puts
    // one in a different place: the clip's length, a key's value, an event's time.
    const char* bad[] = {
        R"([{"name": "A", "length": 1e39}])",
        R"([{"name": "A", "length": 1, "curves": [{"property": "x", "keys": [[0, -1.9e207]]}]}])",
        R"([{"name": "A", "length": 1, "events": [{"time": 1e300, "function": "Mark"}]}])",
    };
    for (const char* text : bad) {
        sb::World w;
        auto* player = w.createObject("O")->addComponent<sb::AnimationPlayer>();
        sb::FieldReader reader{&player->gameObject(), "clips"};
        auto r = sb::typeOf<sb::AnimationPlayer>().field("clips")->fromJson(*player, sb::Json::parse(text), reader);
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().message.find("A"), std::string::npos) << r.error().message;
    }
}
