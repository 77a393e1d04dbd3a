#pragma once
// A mixer that keeps its voices in memory and mixes them into float buffers:
// the base of the silent mixer (headless and tests) and of a device output, whose
// audio callback calls render(). Voices advance by real time, never by the game's
// time scale. Guarded by a mutex: render() may run on an audio thread.

#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/Mixer.h"

namespace sb {

class SoftwareMixer : public Mixer {
public:
    VoiceId play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds = 0) override;
    void stop(VoiceId voice) override;
    void setParams(VoiceId voice, const VoiceParams& params) override;
    bool isPlaying(VoiceId voice) const override;
    double position(VoiceId voice) const override;
    size_t playingCount() const override;
    void setMasterVolume(float volume) override;
    float masterVolume() const override;

    // Mixes `frames` frames into `out` (interleaved, `channels` per frame, at
    // `sampleRate`), replacing its contents, and advances the voices. Mono clips go
    // to every output channel; others map channel to channel.
    void render(float* out, size_t frames, int channels, int sampleRate);
    // Moves the voices on by `seconds` without producing sound, except those in `hold`
    // (voices that began after that span started).
    void advance(double seconds, std::span<const VoiceId> hold = {});

private:
    struct Voice {
        VoiceId id;
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        double frame;  // position in clip frames
    };
    // True while the voice still plays after moving by `clipFrames`.
    static bool move(Voice& v, double clipFrames);
    const Voice* find(VoiceId id) const;

    mutable std::mutex m_lock;
    std::vector<Voice> m_voices;
    VoiceId m_nextId = 1;
    float m_master = 1;
};

}  // namespace sb
