#pragma once
// Widget animations that belong to their object: position, scale and alpha from a
// start value to an end value over `duration`, with their own timing (unscaled by
// default, so they run in paused menus). An enabled tweener plays; a finished Once
// tweener disables itself and fires onFinished. resetToBeginning puts it back at
// the start of the direction it plays in (and shows that value); playForward and
// playReverse (re)enable it and play towards the end or the start.
//   tween->resetToBeginning(); tween->playForward();   // play again from the start

#include "engine/core/Component.h"
#include "engine/core/Tween.h"
#include "engine/ui/UiEvent.h"

namespace sb {

enum class UiTweenStyle { Once, Loop, PingPong };

class UiTweener : public Component {
public:
    template <class T>
    static void describeTweener(TypeBuilder<T>& t) {
        t.field("duration", &UiTweener::duration).field("delay", &UiTweener::delay);
        t.field("style", &UiTweener::style).field("ease", &UiTweener::ease);
        t.field("ignoreTimeScale", &UiTweener::ignoreTimeScale).field("onFinished", &UiTweener::onFinished);
        t.operation("PlayForward", &UiTweener::playForward).operation("PlayReverse", &UiTweener::playReverse);
        t.operation("ResetToBeginning", &UiTweener::resetToBeginning);
    }

    void playForward() { play(true); }
    void playReverse() { play(false); }
    void play(bool forward);
    void resetToBeginning();
    // Jumps to a point of the animation (0 start .. 1 end) and shows it.
    void setProgress(float factor);
    float progress() const { return m_factor; }
    bool playingForward() const { return m_direction > 0; }

    void update() override;

    float duration = 1;     // seconds
    float delay = 0;        // seconds before each play starts moving
    UiTweenStyle style = UiTweenStyle::Once;
    Ease ease = Ease::Linear;
    bool ignoreTimeScale = true;
    UiEvent onFinished;

protected:
    // Shows the animation at eased progress `t` (0 start .. 1 end; may overshoot).
    virtual void sample(float t) = 0;

private:
    float m_factor = 0;        // 0..1 along the animation
    int m_direction = 1;       // +1 forward, -1 reverse
    double m_delayLeft = -1;   // below 0: not yet armed for this play
};

class UiTweenPosition : public UiTweener {
    SB_COMPONENT(UiTweenPosition)
public:
    static void describe(TypeBuilder<UiTweenPosition>& t) {
        describeTweener(t);
        t.field("from", &UiTweenPosition::from).field("to", &UiTweenPosition::to);
    }
    glm::vec3 from{0}, to{0};  // local positions

protected:
    void sample(float t) override;
};

class UiTweenScale : public UiTweener {
    SB_COMPONENT(UiTweenScale)
public:
    static void describe(TypeBuilder<UiTweenScale>& t) {
        describeTweener(t);
        t.field("from", &UiTweenScale::from).field("to", &UiTweenScale::to);
    }
    glm::vec3 from{1}, to{1};  // local scales

protected:
    void sample(float t) override;
};

// Fades the panel on its object, else the alpha of its widget's colour.
class UiTweenAlpha : public UiTweener {
    SB_COMPONENT(UiTweenAlpha)
public:
    static void describe(TypeBuilder<UiTweenAlpha>& t) {
        describeTweener(t);
        t.field("from", &UiTweenAlpha::from).field("to", &UiTweenAlpha::to);
    }
    float from = 1, to = 1;

protected:
    void sample(float t) override;
};

}  // namespace sb
