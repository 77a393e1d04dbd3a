/*
 * Moves a progress factor between 0 and 1 and turns it, through the ease curve, into a position,
 * scale or alpha. play sets the direction, arms the delay and enables the component, keeping the
 * current factor. update then waits out the delay, steps the factor by style and calls
 * setProgress, which hands the eased value to the subclass's sample.
 */
#include "engine/ui/UiTweener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiPanel.h"
#include "engine/ui/UiWidget.h"

namespace sb {

void UiTweener::play(bool forward) {
    m_direction = forward ? 1 : -1;
    m_delayLeft = delay;
    setEnabled(true);
}

void UiTweener::resetToBeginning() {
    m_delayLeft = delay;
    setProgress(m_direction > 0 ? 0.0f : 1.0f);
}

void UiTweener::setProgress(float factor) {
    m_factor = std::clamp(factor, 0.0f, 1.0f);
    sample(easeValue(ease, m_factor));
}

void UiTweener::update() {
    const Time& time = world().time();
    double dt = ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;
    if (m_delayLeft < 0) m_delayLeft = delay;  // enabled without a play call
    if (m_delayLeft > 0) {
        // With 0.1 s of delay left, a 0.25 s frame moves the animation by the remaining 0.15 s.
        const double used = std::min(m_delayLeft, dt);
        m_delayLeft -= used;
        dt -= used;
        if (m_delayLeft > 0) return;
    }
    const float step = duration > 0 ? float(dt / duration) : 1.0f;
    float f = m_factor + step * float(m_direction);
    bool finished = false;
    switch (style) {
    case UiTweenStyle::Once:
        if (f >= 1 || f <= 0) {
            f = std::clamp(f, 0.0f, 1.0f);
            finished = true;
        }
        break;
    case UiTweenStyle::Loop:
        // Keeps the overshoot: 1.25 wraps to 0.25, and -0.25 in reverse wraps to 0.75.
        if (f > 1) f -= std::floor(f);
        if (f < 0) f -= std::floor(f);
        break;
    case UiTweenStyle::PingPong:
        if (f > 1) {
            // Folds the overshoot back: 1.2 becomes 0.8, now falling.
            f = 2 - std::min(f, 2.0f);
            m_direction = -1;
        } else if (f < 0) {
            f = std::min(-f, 1.0f);
            m_direction = 1;
        }
        break;
    }
    setProgress(f);
    if (finished) {
        // Disarmed and disabled before the event, so a handler that calls play is not undone.
        m_delayLeft = -1;
        setEnabled(false);
        onFinished.fire();
    }
}

void UiTweenPosition::sample(float t) { transform().setLocalPosition(from + (to - from) * t); }

void UiTweenScale::sample(float t) { transform().setLocalScale(from + (to - from) * t); }

void UiTweenAlpha::sample(float t) {
    const float a = from + (to - from) * t;
    if (auto* panel = getComponent<UiPanel>()) panel->alpha = a;
    else if (auto* w = getComponent<UiWidget>()) w->color.a = a;
}

}  // namespace sb
