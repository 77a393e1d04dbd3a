/*
 * Turns each frame's touches into swipe events and keeps the listeners that receive them. A touch
 * sets the origin when it begins; movement or release updates the current point, and the distance
 * between the two decides whether a swipe is raised. Each raised swipe moves the origin up to the
 * current point.
 */
#include "game/world/SwipeDetector.h"

#include <cmath>

#include "engine/core/World.h"

namespace game {

int SwipeEvent::add(Listener listener) {
    const int id = m_nextId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void SwipeEvent::remove(int id) {
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void SwipeEvent::raise(const SwipeData& swipe) const {
    const auto snapshot = m_listeners;  // listeners may add or remove listeners
    for (const auto& [id, fn] : snapshot) fn(swipe);
}

void SwipeDetector::update() {
    const sb::Input& input = world().input();
    for (int i = 0; i < input.touchCount(); ++i) {
        const sb::Touch& touch = input.getTouch(i);
        switch (touch.phase) {
            case sb::TouchPhase::Began: fingerUpPosition = fingerDownPosition = touch.position; break;
            case sb::TouchPhase::Moved:
                if (!detectSwipeOnAfterRelease) {
                    fingerDownPosition = touch.position;
                    detectSwipe();
                }
                break;
            case sb::TouchPhase::Ended:
                fingerDownPosition = touch.position;
                detectSwipe();
                break;
            default: break;
        }
    }
}

void SwipeDetector::detectSwipe() {
    const float dy = fingerDownPosition.y - fingerUpPosition.y;
    const float dx = fingerDownPosition.x - fingerUpPosition.x;
    const float vertical = std::abs(dy), horizontal = std::abs(dx);
    // The origin stays put here, so small moves add up: with a threshold of 15, two moves of 10 to
    // the right raise one swipe at 20.
    if (vertical <= minDistaceSwipe && horizontal <= minDistaceSwipe) return;
    SwipeData swipe;
    // On a tie the horizontal axis wins: 20 right and 20 up gives Right.
    if (vertical > horizontal) swipe.Direction = dy > 0 ? SwipeDirection::Up : SwipeDirection::Down;
    else swipe.Direction = dx > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    swipe.StartPosition = fingerDownPosition;
    swipe.EndPosition = fingerUpPosition;
    OnSwipe.raise(swipe);
    fingerUpPosition = fingerDownPosition;
}

}  // namespace game
