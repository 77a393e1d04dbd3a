#pragma once
// The audio output as the engine sees it: voices that play clips with a volume,
// a pitch and looping. Owned by the World as a subsystem; audio sources talk to the
// world's mixer (audioMixer(world) adds a SilentMixer when none was installed).
// A window build installs a real output (platform/desktop) before the first scene.
//
// Voice ids are never reused; an id whose voice has ended reads as not playing and
// calls on it do nothing. Main thread only (a backend that mixes on an audio
// thread guards its own state, see SoftwareMixer).

#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Subsystem.h"

namespace sb {

class World;

using VoiceId = uint64_t;  // 0: no voice

struct VoiceParams {
    float volume = 1;  // 0..1 (higher values are allowed and amplify)
    float pitch = 1;   // playback speed factor; 2 is an octave up
    bool loop = false;
};

class Mixer : public Subsystem {
public:
    // Starts a voice `startSeconds` into the clip; 0 when the clip is empty.
    virtual VoiceId play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params, double startSeconds = 0) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void setParams(VoiceId voice, const VoiceParams& params) = 0;
    virtual bool isPlaying(VoiceId voice) const = 0;
    // Seconds into the clip (wrapped for loops); 0 for an ended voice.
    virtual double position(VoiceId voice) const = 0;
    virtual size_t playingCount() const = 0;
    virtual void setMasterVolume(float volume) = 0;
    virtual float masterVolume() const = 0;
};

// The world's mixer, a SilentMixer added on first use when none was installed.
Mixer& audioMixer(World& world);

}  // namespace sb
