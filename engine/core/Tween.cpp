/*
 * Stores tweens in one vector and moves them forward once per frame. The factory methods fill in a
 * Tween and add gives it an id; handles keep that id and look the tween up on each call, because
 * the vector may move its elements. In advance, each live tween uses up its delay, captures its
 * start pose if needed, eases a value and hands it to apply. Cancelling or finishing only marks a
 * tween dead; the end of advance removes the marked ones, so indexes hold while callbacks run.
 */
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace sb {

float easeValue(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    // The formula alone gives 2^-10, about 0.001, at t = 0, so the end point is set by hand;
    // OutExpo does the same at 1.
    case Ease::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t <= 0 || t >= 1) return t;
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        // Overshoots: the result peaks at about 1.1 near t = 0.58 before settling at 1, so eased
        // values are not confined to 0..1.
        return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
    case Ease::Punch:  // out to the target and back, two decaying swings
        // Peaks at about 0.995 for t = 0.125, then -0.51 at 0.375 and 0.18 at 0.625, so it also
        // swings past the start to the far side.
        return std::sin(t * 4 * pi) * (1 - t) * (1 - t) * 1.3f;
    }
    return t;
}

// --- handle ---

TweenHandle& TweenHandle::setEase(Ease ease) {
    if (m_tweens)
        if (auto* t = m_tweens->findTween(m_id)) t->ease = ease;
    return *this;
}
TweenHandle& TweenHandle::setDelay(double seconds) {
    // Replaces whatever delay is left. On a tween already under way it acts as a pause, since
    // elapsed time is kept.
    if (m_tweens)
        if (auto* t = m_tweens->findTween(m_id)) t->delay = std::max(0.0, seconds);
    return *this;
}
TweenHandle& TweenHandle::setIgnoreTimeScale(bool ignore) {
    if (m_tweens)
        if (auto* t = m_tweens->findTween(m_id)) t->unscaled = ignore;
    return *this;
}
TweenHandle& TweenHandle::onUpdate(std::function<void(float)> fn) {
    // Only float tweens call this function; the other kinds call the one given to onUpdateVec.
    if (m_tweens)
        if (auto* t = m_tweens->findTween(m_id)) t->onUpdate = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::onUpdateVec(std::function<void(glm::vec3)> fn) {
    if (m_tweens)
        if (auto* t = m_tweens->findTween(m_id)) t->onUpdateVec = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (m_tweens)
        if (auto* t = m_tweens->findTween(m_id)) t->onComplete = std::move(fn);
    return *this;
}
bool TweenHandle::active() const { return m_tweens && m_tweens->findTween(m_id); }

// --- tweens ---

Tweens::Tween* Tweens::findTween(uint64_t id) {
    // Dead entries count as absent, so a handle turns inactive at the moment of cancelling, before
    // the entry is erased.
    for (auto& t : m_tweens)
        if (t.id == id && !t.dead) return &t;
    return nullptr;
}

TweenHandle Tweens::add(Tween t) {
    // Ids start at 1, so the 0 of a default handle matches no tween.
    t.id = m_nextId++;
    // A negative duration becomes 0, and such a tween finishes on its first advance without
    // reaching the division by duration.
    t.duration = std::max(0.0, t.duration);
    m_tweens.push_back(std::move(t));
    return TweenHandle(this, m_tweens.back().id);
}

TweenHandle Tweens::value(GameObject* owner, float from, float to, double duration) {
    Tween t;
    t.kind = Kind::Float;
    t.ownerKey = owner;
    t.owner = owner;
    // Tells a tween that never had an owner from one whose owner is gone; only the second is ended
    // by advance.
    t.hasOwner = owner != nullptr;
    t.from = glm::vec3(from, 0, 0);
    t.to = glm::vec3(to, 0, 0);
    t.duration = duration;
    // The start value is already known, so advance must not read it from an owner, which may be
    // null here.
    t.begun = true;
    return add(std::move(t));
}

TweenHandle Tweens::value(GameObject* owner, glm::vec3 from, glm::vec3 to, double duration) {
    Tween t;
    t.kind = Kind::Vec;
    t.ownerKey = owner;
    t.owner = owner;
    t.hasOwner = owner != nullptr;
    t.from = from;
    t.to = to;
    t.duration = duration;
    t.begun = true;
    return add(std::move(t));
}

namespace {
// A template because Tween is a private type that a free function cannot name; the member callers
// supply it. `begun` stays false, so advance fills in `from`.
template <class T>
T makeTransformTween(GameObject& object, glm::vec3 to, double duration) {
    T t;
    t.ownerKey = &object;
    t.owner = &object;
    t.hasOwner = true;
    t.to = to;
    t.duration = duration;
    return t;
}
}  // namespace

TweenHandle Tweens::moveLocal(GameObject& object, glm::vec3 to, double duration) {
    Tween t = makeTransformTween<Tween>(object, to, duration);
    t.kind = Kind::MoveLocal;
    return add(std::move(t));
}
TweenHandle Tweens::move(GameObject& object, glm::vec3 to, double duration) {
    Tween t = makeTransformTween<Tween>(object, to, duration);
    t.kind = Kind::MoveWorld;
    return add(std::move(t));
}
TweenHandle Tweens::scale(GameObject& object, glm::vec3 to, double duration) {
    Tween t = makeTransformTween<Tween>(object, to, duration);
    t.kind = Kind::Scale;
    return add(std::move(t));
}

void Tweens::cancel(uint64_t id) {
    if (auto* t = findTween(id)) t->dead = true;
}
void Tweens::cancel(const GameObject* owner) {
    // Passing null cancels nothing: tweens without an owner are skipped by the hasOwner test.
    for (auto& t : m_tweens)
        if (t.hasOwner && t.ownerKey == owner) t.dead = true;
}
void Tweens::cancelAll() {
    for (auto& t : m_tweens) t.dead = true;
}
// A tween whose owner was destroyed still counts here, and in count(), until the next advance
// marks it dead.
bool Tweens::isTweening(const GameObject* owner) const {
    return std::any_of(m_tweens.begin(), m_tweens.end(),
                       [&](const Tween& t) { return !t.dead && t.hasOwner && t.ownerKey == owner; });
}
size_t Tweens::count() const {
    return std::count_if(m_tweens.begin(), m_tweens.end(), [](const Tween& t) { return !t.dead; });
}

void Tweens::apply(Tween& t, glm::vec3 value) {
    // Null for a value tween without an owner. Only the transform kinds use it, and advance has
    // checked their owner just before.
    GameObject* obj = t.owner.get();
    switch (t.kind) {
    case Kind::Float:
        if (t.onUpdate) t.onUpdate(value.x);
        return;
    case Kind::Vec: break;
    case Kind::MoveLocal: obj->transform().setLocalPosition(value); break;
    case Kind::MoveWorld: obj->transform().setPosition(value); break;
    case Kind::Scale: obj->transform().setLocalScale(value); break;
    }
    // Runs after the pose is written, so the callback sees the object where this step put it.
    if (t.onUpdateVec) t.onUpdateVec(value);
}

void Tweens::advance() {
    // Walk by index up to the count at the start: tweens added by callbacks begin next frame.
    const size_t n = m_tweens.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_tweens[i].dead) continue;
        if (m_tweens[i].hasOwner && !m_tweens[i].owner) {  // owner destroyed: end silently
            m_tweens[i].dead = true;
            continue;
        }
        Tween& t = m_tweens[i];
        double dt = t.unscaled ? m_time.unscaledDeltaTime : m_time.deltaTime;
        if (t.delay > 0) {
            t.delay -= dt;
            if (t.delay > 0) continue;
            // With a delay of 0.05 and frames of 0.02, the third frame leaves -0.01, so the tween
            // starts with 0.01 already elapsed and loses no time.
            dt = -t.delay;  // the part of this frame after the delay
            t.delay = 0;
        }
        // Reading the pose only now lets a delayed tween start from wherever the object has got
        // to. Value tweens never enter, so the last branch below means Scale.
        if (!t.begun) {
            Transform& tr = t.owner->transform();
            t.from = t.kind == Kind::MoveLocal ? tr.localPosition()
                     : t.kind == Kind::MoveWorld ? tr.position()
                                                 : tr.localScale();
            t.begun = true;
        }
        t.elapsed += dt;
        const bool finished = t.elapsed >= t.duration;
        glm::vec3 value;
        // Assigned rather than eased, so rounding or a frame that overshoots the duration cannot
        // leave the value off its end.
        if (finished) value = t.ease == Ease::Punch ? t.from : t.to;  // exact end value
        else value = t.from + (t.to - t.from) * easeValue(t.ease, static_cast<float>(t.elapsed / t.duration));
        apply(t, value);  // callbacks may add tweens: from here on, index only
        Tween* now = &m_tweens[i];
        if (now->dead) continue;  // cancelled inside its own update
        if (finished) {
            // Marked before the callback, so inside it the tween is already inactive and its owner
            // can be given a new one.
            now->dead = true;
            // Moved into a local because the callback may add tweens, which can relocate the
            // vector's elements while it runs.
            auto done = std::move(now->onComplete);
            if (done) done();
        }
    }
    // Keeps the remaining order, so of two tweens moving the same object the one added later
    // writes last each frame.
    std::erase_if(m_tweens, [](const Tween& t) { return t.dead; });
}

}  // namespace sb
