/*
 * Checks how voices reach an SDL device and how they end without one. SDL_AUDIODRIVER picks the
 * driver and is process-wide, so the two device tests set it before installAudioOutput. The first
 * lets the device thread drain a clip and then measures the samples it wrote to disk; the second
 * moves time itself with world.frame. The last test needs no driver, since the world already has a
 * mixer.
 */
#include "platform/desktop/AudioOutput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"

namespace sb::desktop {
namespace {

// SDL's "disk" driver writes what the device would play into a file of raw samples.
TEST(AudioOutput, VoicesAreMixedWithTheirVolumeIntoTheDevice) {
    // The process id keeps test runs that overlap from writing to the same file.
    const auto file = std::filesystem::temp_directory_path() / ("sb_audio_" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        // The world lives only in this block, so it is destroyed before the raw file is read back.
        World world;
        AudioOutput* out = installAudioOutput(world);
        ASSERT_NE(out, nullptr);
        if (!out->hasDevice()) GTEST_SKIP() << "SDL has no disk audio driver here";
        EXPECT_EQ(installAudioOutput(world), out);  // one output per world
        const VoiceId v = out->play(AudioClip::tone("beep", 440, 0.3, Waveform::Sine, 0.8f, out->sampleRate()),
                                    VoiceParams{0.5f, 1.0f, false});
        EXPECT_TRUE(out->isPlaying(v));
        // The device pulls on its own thread; wait (not a timing check) until the clip has played.
        for (int i = 0; i < 200 && out->isPlaying(v); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The wait gives up after 200 rounds of 10 ms, about 2 s for a 0.3 s clip, so a stuck
        // voice fails here instead of hanging the run.
        EXPECT_FALSE(out->isPlaying(v));
    }
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    std::filesystem::remove(file);
    ASSERT_GT(samples.size(), 1000u);
    float peak = 0;
    for (float x : samples) peak = std::max(peak, std::abs(x));
    EXPECT_NEAR(peak, 0.8f * 0.5f, 0.02f);  // amplitude x volume
}

TEST(AudioOutput, WithoutADeviceVoicesStillEndOnTime) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    World world;
    AudioOutput* out = installAudioOutput(world);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->hasDevice());
    const VoiceId v = out->play(AudioClip::tone("beep", 440, 0.1), VoiceParams{});
    // Half of the 0.1 s clip has passed here; the next frame brings the total to 0.15 s, past its
    // end.
    world.frame(0.05);
    EXPECT_TRUE(out->isPlaying(v));
    world.frame(0.1);
    EXPECT_FALSE(out->isPlaying(v));
}

TEST(AudioOutput, AnotherMixerInstalledFirstStays) {
    World world;
    // Asking for the mixer first is what fills the world's place for one, so the install below
    // must return null and leave this object there.
    Mixer& silent = audioMixer(world);  // the headless mixer
    EXPECT_EQ(installAudioOutput(world), nullptr);
    EXPECT_EQ(&audioMixer(world), &silent);
}

}  // namespace
}  // namespace sb::desktop
