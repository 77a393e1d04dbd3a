// Mixing and playback positions, and audio sources playing through the world's mixer.
#include <gtest/gtest.h>

#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentMixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace {

// At the default rate of 100, a frame lasts 0.01 s, so frame counts read as hundredths of a
// second: 50 frames are 0.5 s. The constant value makes the output equal to the applied gain times
// that value.
std::shared_ptr<const sb::AudioClip> constant(float value, size_t frames, int rate = 100, int channels = 1) {
    return std::make_shared<sb::AudioClip>("const", rate, channels, std::vector<float>(frames * channels, value));
}

TEST(SoftwareMixerRender, VolumeChannelsPitchLoopAndEnd) {
    sb::SoftwareMixer m;
    // The settings are volume, pitch and loop, in that order.
    const auto id = m.play(constant(0.5f, 10), {0.5f, 1, false});
    std::vector<float> out(2 * 6);
    m.render(out.data(), 6, 2, 100);
    for (float s : out) EXPECT_FLOAT_EQ(s, 0.25f) << "mono to both channels at half volume";
    EXPECT_TRUE(m.isPlaying(id));
    EXPECT_DOUBLE_EQ(m.position(id), 0.06);
    m.render(out.data(), 6, 2, 100);  // 4 frames left, then silence
    // Index 2 * frame is the left sample. Six of the clip's 10 frames were used by the first call,
    // so frame 3 is the last with sound and frame 4 is silent. The buffer is reused, so render()
    // has to overwrite the old 0.25 there.
    EXPECT_FLOAT_EQ(out[2 * 3], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 4], 0.0f);
    EXPECT_FALSE(m.isPlaying(id));
    m.stop(id);  // an ended id is harmless

    // Pitch 2 and a clip at half the output rate cancel out: one clip frame per output frame.
    const auto looped = m.play(constant(1, 8, 50), {1, 2, true});
    // Master volume multiplies the voice's own: 1 * 1 * 0.5 = 0.5.
    m.setMasterVolume(0.5f);
    std::vector<float> mono(20);
    m.render(mono.data(), 20, 1, 100);
    for (float s : mono) EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_TRUE(m.isPlaying(looped));
    // The position is in clip time: 20 frames through an 8-frame loop end at frame 4, and 4 / 50 =
    // 0.08 s.
    EXPECT_NEAR(m.position(looped), (20 % 8) / 50.0, 1e-9) << "wrapped";
    EXPECT_EQ(m.playingCount(), 1u);
    // Id 0 means that nothing was started.
    EXPECT_EQ(m.play(nullptr, {}), 0u);
}

TEST(SoftwareMixerRender, StereoClipKeepsItsChannelsAndVoicesAdd) {
    sb::SoftwareMixer m;
    auto stereo = std::make_shared<sb::AudioClip>("st", 100, 2, std::vector<float>{0.1f, 0.2f, 0.1f, 0.2f});
    m.play(stereo, {});
    m.play(constant(0.3f, 2), {});
    std::vector<float> out(4);
    m.render(out.data(), 2, 2, 100);
    // Voices are summed per channel, and the mono one goes to both: 0.1 + 0.3 on the left, 0.2 +
    // 0.3 on the right.
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
}

// Starts its object's source from inside a frame (its first update).
class PlayLater : public sb::Component {
    SB_COMPONENT(PlayLater)
public:
    void update() override {
        // Without this guard every later frame would call play() again.
        if (done) return;
        done = true;
        getComponent<sb::AudioSource>()->play();
    }
    bool done = false;
};

class Sources : public ::testing::Test {
protected:
    void run(double seconds, double dt = 0.1) {
        // Rounds rather than truncates: 0.3 / 0.1 comes out just below 3 in floating point, and a
        // plain cast would run only 2 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) w.frame(dt);
    }
    sb::AudioSource* make(std::shared_ptr<const sb::AudioClip> clip, bool loop = false) {
        auto* o = w.createObject("Speaker");
        auto* s = o->addComponent<sb::AudioSource>();
        s->setClip(std::move(clip));
        s->setLoop(loop);
        return s;
    }
    sb::World w;
};

TEST_F(Sources, NonLoopingClipStopsAtItsEndEvenWithTimeStopped) {
    auto* s = make(constant(0.1f, 100));  // 1 s
    s->play();
    EXPECT_TRUE(s->isPlaying());
    w.time().timeScale = 0;  // sound runs in real time
    run(0.9);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.9, 1e-9);
    run(0.1);
    EXPECT_FALSE(s->isPlaying());
    // The position goes back to 0 once the clip has ended, instead of staying at its length.
    EXPECT_EQ(s->time(), 0);
}

TEST_F(Sources, ClipStartedInsideAFrameCountsFromTheNextFrame) {
    auto* s = make(constant(0.1f, 100));
    // The source starts in the middle of the first frame, during updates. If that frame's 0.1 s
    // were counted, the clip would already be 0.1 s in before being heard.
    s->gameObject().addComponent<PlayLater>();
    run(0.1);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0) << "this frame's time passed before the sound began";
    run(0.5);
    EXPECT_NEAR(s->time(), 0.5, 1e-9);
}

TEST_F(Sources, LoopPlayOneShotStopAndDisable) {
    auto* s = make(constant(0.1f, 50), true);  // 0.5 s, looping
    s->play();
    // Four full passes of the 0.5 s clip, so it would have stopped by now without looping.
    run(2);
    EXPECT_TRUE(s->isPlaying());
    s->stop();
    EXPECT_FALSE(s->isPlaying());

    // The source is still set to loop, yet a one-shot ends after its own length.
    s->playOneShot(constant(0.1f, 30));  // 0.3 s, beside nothing
    EXPECT_TRUE(s->isPlaying());
    run(0.3);
    EXPECT_FALSE(s->isPlaying());

    s->play();
    s->playOneShot(constant(0.1f, 100));
    // The one-shot is a second voice beside the looping clip and does not replace it. Disabling
    // the source must end both, which the mixer's count confirms.
    EXPECT_EQ(sb::audioMixer(w).playingCount(), 2u);
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(sb::audioMixer(w).playingCount(), 0u);
}

TEST_F(Sources, PlayOnAwakeAndCopiesFromPrefabsWithClipByPath) {
    auto click = constant(0.1f, 10);
    // Registers the clip under the path that the template's field names. The check on the copy
    // compares pointers, so the copy must share this very clip.
    sb::audioResources(w).addClip("Sounds/Click", click);
    auto tmpl = sb::GameObject::makeTemplate("Button");
    auto* src = tmpl->addComponent<sb::AudioSource>();
    sb::FieldReader reader{tmpl.get(), "button.prefab"};
    ASSERT_TRUE(sb::typeOf<sb::AudioSource>().field("clip")->fromJson(*src, sb::Json("Sounds/Click"), reader));
    ASSERT_TRUE(sb::typeOf<sb::AudioSource>().field("volume")->fromJson(*src, sb::Json(0.25), reader));

    auto* copy = w.instantiate(*tmpl)->getComponent<sb::AudioSource>();
    EXPECT_EQ(copy->clip(), click);
    EXPECT_FLOAT_EQ(copy->volume(), 0.25f);
    EXPECT_TRUE(copy->isPlaying()) << "play on awake";

    // Capturing begins before the path is read, so the count covers both reading and copying. An
    // unknown path is no read error: the field is accepted, the copy stays silent and a single
    // entry is logged.
    sb::LogCapture log;
    ASSERT_TRUE(sb::typeOf<sb::AudioSource>().field("clip")->fromJson(*src, sb::Json("Sounds/Missing"), reader));
    auto* silent = w.instantiate(*tmpl)->getComponent<sb::AudioSource>();
    EXPECT_FALSE(silent->isPlaying());
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST_F(Sources, VolumeAndMuteReachWhatIsPlaying) {
    // Set up before the source plays, so that its voice lands in this mixer. No world frame runs
    // in this test, and sound advances only through the render() calls.
    auto& mixer = w.addSubsystem<sb::SoftwareMixer>();  // rendered by hand here
    // The clip's samples are all 1, so each rendered sample is the effective volume itself.
    auto* s = make(constant(1, 1000), true);
    s->setVolume(0);
    s->play();
    std::vector<float> out(1);
    mixer.render(out.data(), 1, 1, 100);
    EXPECT_FLOAT_EQ(out[0], 0);
    // Changes the voice already playing: no new play() call is made before the next render.
    s->setVolume(0.6f);  // a fade-in step
    mixer.render(out.data(), 1, 1, 100);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    s->setMute(true);
    mixer.render(out.data(), 1, 1, 100);
    EXPECT_FLOAT_EQ(out[0], 0);
    s->setMute(false);
    // Volume is limited to 1 at the top.
    s->setVolume(3);
    EXPECT_FLOAT_EQ(s->volume(), 1);
    // Stop can also be reached by name, through a message to the object.
    s->gameObject().sendMessage("Stop");
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
