/*
 * Moves a playhead and, at each step, switches the track targets before sending the signals it
 * crossed. play() and finish() both raise m_generation; update() compares it after each signal, so
 * a receiver that stops or restarts playback ends the old step. play() records the targets' states
 * in m_revert in track order, and finish() reads them back by index. The FieldTraits functions
 * save, load and clone the tracks and signals.
 */
#include "engine/anim/TimelinePlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/EventTimes.h"
#include "engine/core/World.h"

namespace sb {

// The end is exclusive, so of two clips [1, 2) and [2, 3) just the second covers t = 2. A track
// without clips is never active, which keeps its target hidden while the timeline runs.
bool ActivationTrack::activeAt(double t) const {
    for (const auto& c : clips)
        if (t >= c.x && t < c.y) return true;
    return false;
}

Json FieldTraits<ActivationTrack>::toJson(const ActivationTrack& v, const FieldWriter& w) {
    return {{"target", FieldTraits<Ref<GameObject>>::toJson(v.target, w)},
            {"clips", FieldTraits<std::vector<glm::vec2>>::toJson(v.clips, w)},
            {"postPlayback", static_cast<int>(v.postPlayback)}};
}

// A missing target reads as null and missing clips as an empty list, while a missing postPlayback
// leaves the value already in v. Fields are written as they are read, so after an error v may hold
// some of the new ones.
Result<void> FieldTraits<ActivationTrack>::fromJson(const Json& j, ActivationTrack& v, FieldReader& r) {
    if (!j.is_object()) return Error{"an activation track is {\"target\", \"clips\": [[start, end]], \"postPlayback\"}"};
    if (auto ok = FieldTraits<Ref<GameObject>>::fromJson(j.value("target", Json(nullptr)), v.target, r); !ok)
        return Error{"target: " + ok.error().message};
    if (auto ok = FieldTraits<std::vector<glm::vec2>>::fromJson(j.value("clips", Json::array()), v.clips, r); !ok)
        return Error{"clips: " + ok.error().message};
    for (const auto& c : v.clips)
        if (c.y < c.x) return Error{"clips: each [start, end] needs end >= start"};
    if (j.contains("postPlayback")) {
        // Read into a local first, so a number outside 0..3 is rejected before it reaches v.
        PostPlayback p{};
        if (auto ok = FieldTraits<PostPlayback>::fromJson(j["postPlayback"], p, r); !ok || static_cast<int>(p) < 0 ||
                                                                                   static_cast<int>(p) > 3)
            return Error{"postPlayback: 0 revert, 1 active, 2 inactive, 3 leave as is"};
        v.postPlayback = p;
    }
    return {};
}

// The target goes through its own trait with the clone map; clips and postPlayback hold no object
// references and are copied as they are.
void FieldTraits<ActivationTrack>::copy(const ActivationTrack& src, ActivationTrack& dst, const CloneMap& m) {
    FieldTraits<Ref<GameObject>>::copy(src.target, dst.target, m);
    dst.clips = src.clips;
    dst.postPlayback = src.postPlayback;
}

Json FieldTraits<TimelineSignal>::toJson(const TimelineSignal& v, const FieldWriter& w) {
    return {{"time", v.time},
            {"receiver", FieldTraits<Ref<GameObject>>::toJson(v.receiver, w)},
            {"function", v.function},
            {"argument", FieldTraits<CallArgument>::toJson(v.argument, w)}};
}

Result<void> FieldTraits<TimelineSignal>::fromJson(const Json& j, TimelineSignal& v, FieldReader& r) {
    if (!j.is_object() || !j.contains("function") || !j["function"].is_string())
        return Error{"a signal is {\"time\", \"receiver\", \"function\", \"argument\"} with an operation name as function"};
    // Read before the other fields so that their error messages can name the signal.
    v.function = j["function"].get<std::string>();
    if (!j.contains("time") || !isNumberFor<float>(j["time"]) || j["time"].get<float>() < 0)
        return Error{"signal \"" + v.function + "\": \"time\" must be seconds, 0 or more"};
    v.time = j["time"].get<float>();
    if (auto ok = FieldTraits<Ref<GameObject>>::fromJson(j.value("receiver", Json(nullptr)), v.receiver, r); !ok)
        return Error{"signal \"" + v.function + "\": receiver: " + ok.error().message};
    if (auto ok = FieldTraits<CallArgument>::fromJson(j.value("argument", Json(nullptr)), v.argument, r); !ok)
        return Error{"signal \"" + v.function + "\": " + ok.error().message};
    return {};
}

void FieldTraits<TimelineSignal>::copy(const TimelineSignal& src, TimelineSignal& dst, const CloneMap& m) {
    dst.time = src.time;
    FieldTraits<Ref<GameObject>>::copy(src.receiver, dst.receiver, m);
    dst.function = src.function;
    dst.argument = src.argument;
}

// Keeps one track per target, because applyTracks() would let a second track for the same object
// override the first. A further call for a known target adds its clip to that track and keeps the
// track's existing post-playback choice.
void TimelinePlayer::addActivation(GameObject& target, double start, double end, PostPlayback post) {
    for (auto& t : m_tracks)
        if (t.target.get() == &target) {
            t.clips.push_back({float(start), float(end)});
            return;
        }
    m_tracks.push_back({&target, {{float(start), float(end)}}, post});
}

void TimelinePlayer::addSignal(double time, GameObject* receiver, std::string function, CallArgument argument) {
    m_signals.push_back({float(time), receiver, std::move(function), std::move(argument)});
}

// Sets the state at time t from the clips alone, without regard to the previous step, so it works
// for jumps as well. Calling setActive() just on a difference avoids repeated calls while nothing
// changes. A tracked object that game code switches by itself is set back at the next step.
void TimelinePlayer::applyTracks(double t) {
    for (auto& track : m_tracks) {
        GameObject* target = track.target.get();
        if (!target) continue;
        const bool want = track.activeAt(t);
        if (target->activeSelf() != want) target->setActive(want);
    }
}

void TimelinePlayer::play() {
    if (m_playing) {
        m_paused = false;
        return;
    }
    m_playing = true;
    m_paused = false;
    m_time = 0;
    // Lets the first update include marks exactly at 0; later steps count only marks after their
    // start.
    m_justStarted = true;
    ++m_generation;
    m_revert.clear();
    // Must run before applyTracks(0), or Revert would restore what the timeline set. An empty
    // target stores -1 to keep the indices in line with m_tracks.
    for (auto& track : m_tracks) m_revert.push_back(track.target ? (track.target->activeSelf() ? 1 : 0) : -1);
    applyTracks(0);
}

void TimelinePlayer::stop() {
    finish(true);
}

// The playing flag is cleared before targets and callback run, so a nested stop() returns at once
// and the callback may call play() again. With applyPostPlayback false the targets are left alone,
// but the callback still runs.
void TimelinePlayer::finish(bool applyPostPlayback) {
    if (!m_playing) return;
    m_playing = false;
    m_paused = false;
    m_time = 0;
    ++m_generation;
    for (size_t i = 0; i < m_tracks.size() && applyPostPlayback; ++i) {
        GameObject* target = m_tracks[i].target.get();
        if (!target || target->isDestroyed()) continue;
        switch (m_tracks[i].postPlayback) {
            case PostPlayback::Revert:
                // A track added during playback has no entry in m_revert, so its target keeps its
                // current state.
                if (i < m_revert.size() && m_revert[i] >= 0) target->setActive(m_revert[i] == 1);
                break;
            case PostPlayback::Active: target->setActive(true); break;
            case PostPlayback::Inactive: target->setActive(false); break;
            case PostPlayback::LeaveAsIs: break;
        }
    }
    if (m_stopped) {
        auto fn = m_stopped;  // the callback may replace itself
        fn();
    }
}

void TimelinePlayer::pause() {
    if (m_playing) m_paused = true;
}

void TimelinePlayer::resume() {
    if (m_playing) m_paused = false;
}

// Also applies the tracks when nothing is playing, but a later play() starts from 0 again.
// Clearing m_justStarted means a signal exactly at the new time does not fire on the next update.
void TimelinePlayer::setTime(double seconds) {
    m_time = std::clamp(seconds, 0.0, m_duration);
    m_justStarted = false;
    applyTracks(m_time);
}

// The m_playing check keeps a paused timeline paused, since play() would resume it.
void TimelinePlayer::onEnable() {
    if (m_playOnAwake && !m_playing) play();
}

void TimelinePlayer::onDisable() {
    // Being destroyed (a scene unloading): leave the other objects alone.
    finish(!gameObject().isDestroyed());
}

void TimelinePlayer::update() {
    if (!m_playing || m_paused) return;
    const double dt = m_ignoreTimeScale ? world().time().unscaledDeltaTime : world().time().deltaTime;
    const double from = m_time;
    double to = from + dt;
    const bool loop = m_wrap == TimelineWrap::Loop && m_duration > 0;
    bool ended = false;
    // Hold stays in the playing state: later steps run from the duration to the duration, so
    // tracks are still applied but no signal fires again.
    if (!loop && to >= m_duration) {
        to = m_duration;
        ended = m_wrap == TimelineWrap::None;
    }
    const bool includeFrom = m_justStarted;
    m_justStarted = false;
    m_time = to;
    // With a duration of 4 and a step from 3.9 to 4.1, local is 0.1. The unwrapped values go to
    // visitCrossedMarks(), which fires a signal at 3.95 and then one at 0.05, seen as 4.05.
    const double local = loop ? std::fmod(to, m_duration) : to;
    const uint64_t generation = m_generation;
    applyTracks(local);

    // Signals in time order; a receiver may stop or restart the timeline.
    std::vector<size_t> order(m_signals.size());
    // visitCrossedMarks() needs sorted times, but m_signals is in the order of adding. order maps
    // a sorted position back to its signal, and the stable sort keeps signals with equal times in
    // list order.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m_signals[a].time < m_signals[b].time; });
    std::vector<float> marks;
    for (size_t i : order) marks.push_back(m_signals[i].time);
    // A receiver may call addSignal() and make m_signals reallocate; the copy keeps s valid during
    // the call.
    const std::vector<TimelineSignal> signals = m_signals;
    detail::visitCrossedMarks(marks, from, to, includeFrom, loop, m_duration, [&](size_t k) {
        const TimelineSignal& s = signals[order[k]];
        GameObject* receiver = s.receiver ? s.receiver.get() : &gameObject();
        receiver->sendMessage(s.function, s.argument.toAny());
        return generation == m_generation;
    });
    if (loop && generation == m_generation) m_time = local;  // keep the unwrapped span within one pass
    // After a restart by a receiver, this must not end the new run.
    if (ended && generation == m_generation) stop();
}

}  // namespace sb
