/*
 * Connects the mixer to an SDL audio device, which pulls mixed samples through a callback. When no
 * device opens, m_device stays 0 and pump advances the voices by frame time instead, so they are
 * never moved by both. installAudioOutput makes this the world's mixer.
 */
#include "platform/desktop/AudioOutput.h"

#include <SDL2/SDL.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sb::desktop {

AudioOutput::AudioOutput(const Time& time) : m_time(time) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("no sound: SDL audio does not start (") + SDL_GetError() + ")");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms per callback
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    // Only the rate and channel count may differ from the request; SDL converts the sample format,
    // so the callback can treat its buffer as floats.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (m_device == 0) {
        Log::warning(std::string("no sound: no audio device opens (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_sampleRate = have.freq;
    m_channels = have.channels;
    // A device opens paused, so the callback first runs after the actual rate and channel count
    // are stored above.
    SDL_PauseAudioDevice(m_device, 0);
    Log::info("sound out: " + std::to_string(m_sampleRate) + " Hz, " + std::to_string(m_channels) + " channels, " +
              SDL_GetCurrentAudioDriver());
}

AudioOutput::~AudioOutput() {
    if (m_device) {
        SDL_CloseAudioDevice(m_device);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOutput::callback(void* self, uint8_t* stream, int bytes) {
    auto* out = static_cast<AudioOutput*>(self);
    // A frame is one sample per channel: 8192 bytes of stereo float are 8192 / (4 * 2) = 1024
    // frames.
    const size_t frames = size_t(bytes) / (sizeof(float) * size_t(out->m_channels));
    out->render(reinterpret_cast<float*>(stream), frames, out->m_channels, out->m_sampleRate);
}

void AudioOutput::pump() {
    // With a device the callback moves the voices; without one, real time does.
    if (!m_device) advance(m_time.unscaledDeltaTime);
}

AudioOutput* installAudioOutput(World& world) {
    Mixer& mixer = world.ensureSubsystem<Mixer, AudioOutput>(world.time());
    // ensureSubsystem can hand back a mixer that was there before, and the cast tells that case
    // apart.
    if (auto* out = dynamic_cast<AudioOutput*>(&mixer)) return out;
    Log::warning("the world already has a mixer; sound stays on it (install the audio output before the first scene)");
    return nullptr;
}

}  // namespace sb::desktop
