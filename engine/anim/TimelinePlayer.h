#pragma once
// Plays a timeline laid out on the component itself: a duration, activation tracks
// (an object shown between start and end times, hidden elsewhere on the timeline)
// and signals (an operation called by name at a time). A component; advanced in its
// update in scaled time (time scale 0 holds it) unless ignoreTimeScale.
//
// play() starts from 0 and applies the activation tracks at once; each step then
// applies them at the new time and fires the signals passed (once per pass; a
// signal at 0 fires on the first step). At the end: wrap None stops (tracks take
// their post-playback state: Revert restores what each target had before play),
// Hold stays at the end until stopped, Loop starts over. Deactivating the player's
// object stops it (destroying it stops it without touching the targets). Signals
// without a receiver go to the player's own object.

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/anim/CallArgument.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sb {

enum class TimelineWrap { None = 0, Hold = 1, Loop = 2 };
enum class PostPlayback { Revert = 0, Active = 1, Inactive = 2, LeaveAsIs = 3 };

struct ActivationTrack {
    Ref<GameObject> target;
    std::vector<glm::vec2> clips;  // [start, end) in seconds
    PostPlayback postPlayback = PostPlayback::Revert;
    bool activeAt(double time) const;
};

struct TimelineSignal {
    float time = 0;
    Ref<GameObject> receiver;  // empty: the player's object
    std::string function;
    CallArgument argument;
};

template <>
struct FieldTraits<ActivationTrack> {
    static Json toJson(const ActivationTrack& v, const FieldWriter& w);
    static Result<void> fromJson(const Json& j, ActivationTrack& v, FieldReader& r);
    static void copy(const ActivationTrack& src, ActivationTrack& dst, const CloneMap& m);
};

template <>
struct FieldTraits<TimelineSignal> {
    static Json toJson(const TimelineSignal& v, const FieldWriter& w);
    static Result<void> fromJson(const Json& j, TimelineSignal& v, FieldReader& r);
    static void copy(const TimelineSignal& src, TimelineSignal& dst, const CloneMap& m);
};

class TimelinePlayer : public Component {
    SB_COMPONENT(TimelinePlayer)
public:
    static void describe(TypeBuilder<TimelinePlayer>& t) {
        t.field("duration", &TimelinePlayer::m_duration)
            .field("wrapMode", &TimelinePlayer::m_wrap)
            .field("playOnAwake", &TimelinePlayer::m_playOnAwake)
            .field("ignoreTimeScale", &TimelinePlayer::m_ignoreTimeScale)
            .field("activationTracks", &TimelinePlayer::m_tracks)
            .field("signals", &TimelinePlayer::m_signals);
        t.operation("Play", &TimelinePlayer::play).operation("Stop", &TimelinePlayer::stop);
    }

    // --- content ---
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    TimelineWrap wrapMode() const { return m_wrap; }
    void setWrapMode(TimelineWrap w) { m_wrap = w; }
    void setPlayOnAwake(bool on) { m_playOnAwake = on; }
    void setIgnoreTimeScale(bool on) { m_ignoreTimeScale = on; }
    // Shows `target` during [start, end) of the timeline.
    void addActivation(GameObject& target, double start, double end, PostPlayback post = PostPlayback::Revert);
    void addSignal(double time, GameObject* receiver, std::string function, CallArgument argument = {});
    const std::vector<ActivationTrack>& activationTracks() const { return m_tracks; }
    const std::vector<TimelineSignal>& signals() const { return m_signals; }

    // --- playback ---
    void play();   // from 0; resumes when paused; nothing while playing
    void stop();   // back to 0, post-playback states applied
    void pause();
    void resume();
    bool isPlaying() const { return m_playing && !m_paused; }
    bool isPaused() const { return m_playing && m_paused; }
    double time() const { return m_time; }
    // Jumps to a time (clamped to the timeline) and applies the tracks there; the
    // signals in between do not fire.
    void setTime(double seconds);
    // Called once each time playback stops (at the end or by stop()).
    void setStoppedCallback(std::function<void()> fn) { m_stopped = std::move(fn); }

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void applyTracks(double time);
    void finish(bool applyPostPlayback);

    double m_duration = 1;
    TimelineWrap m_wrap = TimelineWrap::None;
    bool m_playOnAwake = false;
    bool m_ignoreTimeScale = false;
    std::vector<ActivationTrack> m_tracks;
    std::vector<TimelineSignal> m_signals;

    bool m_playing = false;
    bool m_paused = false;
    double m_time = 0;      // unwrapped while looping
    bool m_justStarted = false;
    uint64_t m_generation = 0;
    std::vector<int> m_revert;  // per track: -1 none, 0 hidden, 1 shown before play
    std::function<void()> m_stopped;
};

}  // namespace sb
