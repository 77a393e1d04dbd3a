#pragma once
// Plays named clips (AnimationClip) on its object: screen fades "FadeIn",
// "Fadeout", "FadeOut" and other small UI animations. A component; advanced in its
// update in scaled time (or unscaled with ignoreTimeScale). One clip plays at a
// time: play(name) starts that clip from its beginning and applies its first
// values at once; at its end a non-looping clip applies its last values, fires its
// last events and stops, leaving the values where they ended.

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace sb {

class AnimationPlayer : public Component {
    SB_COMPONENT(AnimationPlayer)
public:
    static void describe(TypeBuilder<AnimationPlayer>& t) {
        t.field("clips", &AnimationPlayer::m_clips)
            .field("clip", &AnimationPlayer::m_defaultClip)
            .field("playAutomatically", &AnimationPlayer::m_playAutomatically)
            .field("ignoreTimeScale", &AnimationPlayer::m_ignoreTimeScale);
        t.operation("Play", &AnimationPlayer::playByName).operation("Stop", &AnimationPlayer::stop);
    }

    // Adds or replaces (by name) a clip.
    void addClip(AnimationClip clip);
    const AnimationClip* clip(std::string_view name) const;
    const std::vector<AnimationClip>& clips() const { return m_clips; }
    const std::string& defaultClip() const { return m_defaultClip; }
    void setDefaultClip(std::string name) { m_defaultClip = std::move(name); }
    void setPlayAutomatically(bool on) { m_playAutomatically = on; }
    void setIgnoreTimeScale(bool on) { m_ignoreTimeScale = on; }

    // Starts the named clip from its beginning; false (and a warning) when there is
    // no such clip, and then the current clip goes on.
    bool play(std::string_view name);
    bool play() { return play(m_defaultClip); }
    void stop();
    bool isPlaying() const { return m_playing >= 0; }
    bool isPlaying(std::string_view name) const;
    // The clip playing (or that played last) and its time in seconds.
    const std::string& currentClipName() const;
    double time() const { return m_time; }

    void onEnable() override;
    void update() override;

private:
    void playByName(std::string name) { play(name); }
    void apply(const AnimationClip& clip, float time);

    std::vector<AnimationClip> m_clips;
    std::string m_defaultClip;
    bool m_playAutomatically = true;
    bool m_ignoreTimeScale = false;

    int m_playing = -1;  // index into m_clips, -1 when stopped
    int m_last = -1;
    double m_time = 0;   // unwrapped for looping clips
    bool m_justStarted = false;
    uint64_t m_generation = 0;  // bumped on every play()
};

}  // namespace sb
