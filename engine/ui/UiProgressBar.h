#pragma once
// A bar with a value from 0 to 1 (health, loading, cool-down). `foreground`, when
// set, gets the value as its fill amount; `thumb`, when set, is moved along the
// bar's widget (on the same object) to the value. onChange fires once per change
// of value, with the bar as default argument (UiProgressBar*; a slider passes UiSlider*).
// A slider is a bar the player drags: press or drag on its widget sets the value
// from the pointer's place along it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/DumpText.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/UiSprite.h"

namespace sb {

class UiProgressBar : public Component, public DumpText {
    SB_COMPONENT(UiProgressBar)
public:
    static void describe(TypeBuilder<UiProgressBar>& t) { describeBar(t); }
    template <class T>
    static void describeBar(TypeBuilder<T>& t) {
        t.field("value", &UiProgressBar::value).field("vertical", &UiProgressBar::vertical);
        t.field("foreground", &UiProgressBar::foreground).field("thumb", &UiProgressBar::thumb);
        t.field("onChange", &UiProgressBar::onChange);
        t.operation("SetValue", &UiProgressBar::setValue);
    }

    // Clamps to [0, 1]; fires onChange when the value changed.
    void setValue(float v);
    float getValue() const { return value; }

    void start() override { showValue(); }
    void appendDumpText(std::string& out) const override;

    float value = 0;         // 0..1; set directly only while building (fires nothing)
    bool vertical = false;   // the bar runs bottom to top instead of left to right
    Ref<UiSprite> foreground;
    Ref<GameObject> thumb;
    UiEvent onChange;

protected:
    void showValue();
    virtual std::any self() { return this; }
};

class UiSlider : public UiProgressBar, public PointerHandler {
    SB_COMPONENT(UiSlider)
public:
    static void describe(TypeBuilder<UiSlider>& t) {
        describeBar(t);
        t.field("isEnabled", &UiSlider::isEnabled);
    }

    void onPointerDown(const PointerEvent& e) override { follow(e); }
    bool handlesDrag() const override { return true; }
    void onDrag(const PointerEvent& e) override { follow(e); }

    bool isEnabled = true;  // false: the player cannot move it

protected:
    std::any self() override { return this; }

private:
    void follow(const PointerEvent& e);
};

}  // namespace sb
