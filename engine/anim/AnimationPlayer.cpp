/*
 * Moves an object's properties along the curves of one clip at a time and sends the clip's events
 * as messages. play() selects a clip and writes its first values; each update() then advances the
 * time, applies the curves and lastly sends the events passed. Receivers of these messages may
 * call back into the player, so update() compares m_generation, which play() raises, to notice
 * that another clip has taken over.
 */
#include "engine/anim/AnimationPlayer.h"

#include <cmath>

#include "engine/anim/EventTimes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace sb {

namespace {
// Lives as long as the program, so currentClipName() can return a reference even when nothing has
// played.
const std::string kNone;

// Sets one component and leaves the other two: "localScale.y" writes index 1. False means the name
// is no such part ("localScale.w", say), and apply() then sends it as a message.
bool setVectorPart(GameObject& target, std::string_view property, float value) {
    auto part = [&](std::string_view prefix) -> int {
        if (property.size() != prefix.size() + 2 || property.substr(0, prefix.size()) != prefix || property[prefix.size()] != '.')
            return -1;
        const char c = property.back();
        return c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : -1;
    };
    Transform& t = target.transform();
    if (int i = part("localPosition"); i >= 0) {
        glm::vec3 p = t.localPosition();
        p[i] = value;
        t.setLocalPosition(p);
        return true;
    }
    if (int i = part("localScale"); i >= 0) {
        glm::vec3 s = t.localScale();
        s[i] = value;
        t.setLocalScale(s);
        return true;
    }
    if (int i = part("localEulerAngles"); i >= 0) {
        glm::vec3 e = t.localEulerAngles();
        e[i] = value;
        t.setLocalEulerAngles(e);
        return true;
    }
    return false;
}
}  // namespace

// Replacing in place keeps the clip's index, so m_playing and m_last stay valid; a clip that is
// playing goes on from its current time with the new curves.
void AnimationPlayer::addClip(AnimationClip clip) {
    for (auto& c : m_clips)
        if (c.name == clip.name) {
            c = std::move(clip);
            return;
        }
    m_clips.push_back(std::move(clip));
}

const AnimationClip* AnimationPlayer::clip(std::string_view name) const {
    for (const auto& c : m_clips)
        if (c.name == name) return &c;
    return nullptr;
}

bool AnimationPlayer::play(std::string_view name) {
    int index = -1;
    for (size_t i = 0; i < m_clips.size(); ++i)
        if (m_clips[i].name == name) index = static_cast<int>(i);
    if (index < 0) {
        Log::warning("AnimationPlayer on \"" + gameObject().path() + "\": no clip \"" + std::string(name) + "\"; add it to its clips");
        return false;
    }
    // Set before apply(), whose messages may reach a receiver that calls play() itself; its choice
    // then stands and is not overwritten here.
    m_playing = m_last = index;
    m_time = 0;
    m_justStarted = true;
    ++m_generation;
    apply(m_clips[index], 0);
    return true;
}

// m_last and m_time stay, so the name and time of the stopped clip can still be read.
void AnimationPlayer::stop() {
    m_playing = -1;
}

bool AnimationPlayer::isPlaying(std::string_view name) const {
    return m_playing >= 0 && m_clips[m_playing].name == name;
}

const std::string& AnimationPlayer::currentClipName() const {
    return m_last >= 0 && m_last < static_cast<int>(m_clips.size()) ? m_clips[m_last].name : kNone;
}

// Disabling does not clear m_playing, so a clip cut short that way carries on when enabled again,
// while a finished one starts over.
void AnimationPlayer::onEnable() {
    if (m_playAutomatically && !m_defaultClip.empty() && m_playing < 0) play();
}

void AnimationPlayer::apply(const AnimationClip& clip, float t) {
    for (const auto& curve : clip.curves) {
        GameObject* target = curve.path.empty() ? &gameObject() : gameObject().find(curve.path);
        if (!target) continue;  // content may leave out optional parts
        const float v = curve.evaluate(t);
        if (curve.property == "active") target->setActive(v >= 0.5f);
        else if (!setVectorPart(*target, curve.property, v)) target->sendMessage(curve.property, v);
    }
}

void AnimationPlayer::update() {
    if (m_playing < 0) return;
    const double dt = m_ignoreTimeScale ? world().time().unscaledDeltaTime : world().time().deltaTime;
    const int index = m_playing;
    const AnimationClip& clip = m_clips[index];
    const double from = m_time;
    double to = from + dt;
    bool finished = false;
    // Stops exactly at the end so that the last values are applied: with length 1, a step from
    // 0.99 to 1.007 becomes 1.
    if (!clip.loop && to >= clip.length) {
        to = clip.length;
        finished = true;
    }
    // Only the first step after play() counts its own start, which lets an event at time 0 fire;
    // later steps begin where the previous one ended.
    const bool includeFrom = m_justStarted;
    m_time = to;
    m_justStarted = false;
    // m_time keeps growing in a loop and only the curves see it wrapped: 5.5 s into a clip of
    // length 2 samples 1.5.
    const float local = clip.loop && clip.length > 0 ? static_cast<float>(std::fmod(to, clip.length)) : static_cast<float>(to);
    const uint64_t generation = m_generation;
    // Cleared before any message goes out, so a receiver finds the clip ended and can start the
    // next one without having it stopped here.
    if (finished) m_playing = -1;
    apply(clip, local);
    if (m_generation != generation) return;  // a curve's receiver started another clip
    std::vector<float> marks;
    for (const auto& e : clip.events) marks.push_back(e.time);
    const std::vector<AnimationEvent> events = clip.events;  // receivers may edit the clips
    detail::visitCrossedMarks(marks, from, to, includeFrom, clip.loop, clip.length, [&](size_t i) {
        gameObject().sendMessage(events[i].function, events[i].argument.toAny());
        // Drops the remaining events once a receiver has started a clip or switched this player
        // off.
        return generation == m_generation && isActiveAndEnabled();
    });
}

}  // namespace sb
