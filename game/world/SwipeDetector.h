#pragma once
// Turns touch drags into swipes: every frame it follows the current touches and
// raises OnSwipe whenever a finger has travelled more than minDistaceSwipe pixels
// (on the larger axis) since the last swipe, so one long drag may raise several.
// One in the run scene; PlayerMove listens to OnSwipe for its jump.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace game {

enum class SwipeDirection : std::int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

struct SwipeData {
    glm::vec2 StartPosition{0};  // where the finger is now
    glm::vec2 EndPosition{0};    // where the last swipe (or the touch) began
    SwipeDirection Direction = SwipeDirection::Up;
};

// A process-wide event: listeners add themselves while enabled and remove
// themselves when disabled. Raising walks a snapshot, so a listener may add or
// remove listeners. Main thread only.
class SwipeEvent {
public:
    using Listener = std::function<void(const SwipeData&)>;
    // Returns the id to remove it with (never 0).
    int add(Listener listener);
    void remove(int id);
    void raise(const SwipeData& swipe) const;
    size_t listenerCount() const { return m_listeners.size(); }

private:
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextId = 1;
};

class SwipeDetector : public sb::Component {
    SB_COMPONENT(SwipeDetector)
public:
    static void describe(sb::TypeBuilder<SwipeDetector>& t) {
        t.field("detectSwipeOnAfterRelease", &SwipeDetector::detectSwipeOnAfterRelease)
            .field("minDistaceSwipe", &SwipeDetector::minDistaceSwipe);
    }

    inline static SwipeEvent OnSwipe;

    glm::vec2 fingerDownPosition{0};        // the finger now (pixels)
    glm::vec2 fingerUpPosition{0};          // where the current swipe began
    bool detectSwipeOnAfterRelease = false;  // true: only a finger lifted makes a swipe
    float minDistaceSwipe = 15;             // pixels

    void update() override;

private:
    void detectSwipe();
};

}  // namespace game
