#pragma once
// Tweens: values, positions (local or world) and scales eased over time, with update
// and completion callbacks. Owned by the World (world.tweens()); advanced in frame
// step 5. A tween with an owner object ends silently when that object is destroyed
// and can be cancelled by owner; cancelAll() ends every tween.
//
// Contract: the last update gives exactly the end value (the `to` value, or for
// Ease::Punch the start value, since a punch swings out and comes back), then the
// completion callback runs once. A cancelled tween calls neither again.
// Scaled time by default (time scale 0 holds it); setIgnoreTimeScale for menus.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Ref.h"

namespace sb {

class GameObject;
struct Time;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InExpo, OutExpo, InOutExpo, OutBack, Punch };

// Eased progress for t in [0, 1]; 0 at 0, 1 at 1 (Punch: 0 at both ends).
float easeValue(Ease ease, float t);

class Tweens;

// A light handle to configure a tween right after creating it; stays safe when the
// tween has ended (calls then do nothing).
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(Tweens* tweens, uint64_t id) : m_tweens(tweens), m_id(id) {}
    uint64_t id() const { return m_id; }
    TweenHandle& setEase(Ease ease);
    TweenHandle& setDelay(double seconds);
    TweenHandle& setIgnoreTimeScale(bool ignore = true);
    TweenHandle& onUpdate(std::function<void(float)> fn);        // value tweens of floats
    TweenHandle& onUpdateVec(std::function<void(glm::vec3)> fn);  // vector and transform tweens
    TweenHandle& onComplete(std::function<void()> fn);
    bool active() const;

private:
    Tweens* m_tweens = nullptr;
    uint64_t m_id = 0;
};

class Tweens {
public:
    explicit Tweens(const Time& time) : m_time(time) {}

    TweenHandle value(GameObject* owner, float from, float to, double duration);
    TweenHandle value(GameObject* owner, glm::vec3 from, glm::vec3 to, double duration);
    // Transform tweens start from the object's pose when they begin (after any delay).
    TweenHandle moveLocal(GameObject& object, glm::vec3 to, double duration);
    TweenHandle move(GameObject& object, glm::vec3 to, double duration);
    TweenHandle scale(GameObject& object, glm::vec3 to, double duration);

    void cancel(uint64_t id);
    void cancel(const GameObject* owner);
    void cancelAll();
    bool isTweening(const GameObject* owner) const;
    size_t count() const;

    // Frame step 5.
    void advance();

private:
    friend class TweenHandle;
    enum class Kind { Float, Vec, MoveLocal, MoveWorld, Scale };
    struct Tween {
        uint64_t id = 0;
        Kind kind = Kind::Float;
        GameObject* ownerKey = nullptr;  // identity for cancel(owner); never dereferenced
        Ref<GameObject> owner;
        bool hasOwner = false;
        glm::vec3 from{0}, to{0};
        double duration = 0, delay = 0, elapsed = 0;
        Ease ease = Ease::Linear;
        bool unscaled = false;
        bool begun = false;
        bool dead = false;
        std::function<void(float)> onUpdate;
        std::function<void(glm::vec3)> onUpdateVec;
        std::function<void()> onComplete;
    };
    Tween* findTween(uint64_t id);
    TweenHandle add(Tween t);
    void apply(Tween& t, glm::vec3 value);

    const Time& m_time;
    std::vector<Tween> m_tweens;
    uint64_t m_nextId = 1;
    bool m_advancing = false;
};

}  // namespace sb
