#pragma once
// Plays sounds from a scene object: one clip voice (play, stop, loop) and any
// number of one-shots on top. A component; it talks to the world's Mixer. Sound
// runs in real time, whatever the game's time scale.
//
// Volume, pitch and mute apply at once to what is playing (one-shots keep their
// own volume scale on top of the source volume). Disabling or destroying the
// source stops its sounds; enabling it with playOnAwake plays the clip.
// isPlaying() is true while any sound of this source plays.

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace sb {

class AudioSource : public Component {
    SB_COMPONENT(AudioSource)
public:
    static void describe(TypeBuilder<AudioSource>& t) {
        t.field("clip", &AudioSource::m_clip)
            .field("volume", &AudioSource::m_volume)
            .field("pitch", &AudioSource::m_pitch)
            .field("loop", &AudioSource::m_loop)
            .field("playOnAwake", &AudioSource::m_playOnAwake)
            .field("mute", &AudioSource::m_mute);
        t.operation("Play", static_cast<void (AudioSource::*)()>(&AudioSource::play)).operation("Stop", &AudioSource::stop);
    }

    const std::shared_ptr<const AudioClip>& clip() const { return m_clip; }
    // Takes effect at the next play(); what plays goes on.
    void setClip(std::shared_ptr<const AudioClip> clip) { m_clip = std::move(clip); }
    float volume() const { return m_volume; }
    void setVolume(float v);  // clamped to 0..1
    float pitch() const { return m_pitch; }
    void setPitch(float p);
    bool loop() const { return m_loop; }
    void setLoop(bool l);
    bool playOnAwake() const { return m_playOnAwake; }
    void setPlayOnAwake(bool p) { m_playOnAwake = p; }
    bool mute() const { return m_mute; }
    void setMute(bool m);

    // Plays the clip from its start, replacing the clip voice (one-shots go on).
    void play();
    // Plays `clip` once at volume × volumeScale, beside whatever plays.
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
    // Stops the clip voice and every one-shot.
    void stop();
    bool isPlaying() const;
    // Seconds into the clip voice (0 when it does not play).
    double time() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    VoiceParams params(float scale) const;
    void refresh();
    Mixer& mixer() const;

    std::shared_ptr<const AudioClip> m_clip;
    float m_volume = 1;
    float m_pitch = 1;
    bool m_loop = false;
    bool m_playOnAwake = true;
    bool m_mute = false;

    VoiceId m_voice = 0;
    struct OneShot {
        VoiceId id;
        float scale;
    };
    std::vector<OneShot> m_oneShots;
};

}  // namespace sb
