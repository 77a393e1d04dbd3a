#pragma once
// The engine's mixer played through SDL2: an audio device (48 kHz, stereo, float)
// whose callback, on SDL's audio thread, mixes the voices (volume, pitch, looping;
// SoftwareMixer guards its state). Without a usable device (none present, or SDL
// audio cannot start) it is logged once and the mixer runs silently, moving voices
// on by real time like the headless mixer.
// Owned by the World as its Mixer; install before the first scene plays a sound.

#include <cstdint>

#include "engine/audio/SoftwareMixer.h"
#include "engine/core/Time.h"

namespace sb {
class World;
}

namespace sb::desktop {

class AudioOutput final : public SoftwareMixer {
public:
    explicit AudioOutput(const Time& time);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool hasDevice() const { return m_device != 0; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    void pump() override;

private:
    static void callback(void* self, uint8_t* stream, int bytes);

    const Time& m_time;
    uint32_t m_device = 0;  // SDL_AudioDeviceID; 0 = silent
    int m_sampleRate = 48000;
    int m_channels = 2;
};

// Adds an AudioOutput as the world's mixer unless the world already has a mixer
// (then logs that sound stays on that mixer). Returns the world's mixer output, or
// nullptr when another mixer was there first.
AudioOutput* installAudioOutput(World& world);

}  // namespace sb::desktop
