/*
 * Keeps a bar's value, fill and thumb in step. A slider's press and drag events reach follow,
 * which turns the pointer's place into a share and hands it to setValue. That clamps it, updates
 * the visuals through showValue and then fires onChange, so listeners find the bar already up to
 * date.
 */
#include "engine/ui/UiProgressBar.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiSystem.h"

namespace sb {

void UiProgressBar::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value) return;
    value = v;
    showValue();
    onChange.fire(self());
}

void UiProgressBar::showValue() {
    if (UiSprite* f = foreground.get()) f->fillAmount = value;
    GameObject* t = thumb.get();
    const UiWidget* w = getComponent<UiWidget>();
    if (!t || !w) return;
    // The thumb is placed in this object's local space, along the widget.
    const float left = -w->pivot.x * w->width, bottom = -w->pivot.y * w->height;
    // Goes through world space because the thumb need not be a direct child. Width 200, pivot 0.5
    // and value 0.25 give x = -100 + 50 = -50.
    glm::vec3 local = transform().inverseTransformPoint(t->transform().position());
    if (vertical) local.y = bottom + value * w->height;
    else local.x = left + value * w->width;
    t->transform().setPosition(transform().transformPoint(local));
}

void UiProgressBar::appendDumpText(std::string& out) const { out += dumpNumber(value); }

void UiSlider::follow(const PointerEvent& e) {
    if (!isEnabled || !e.canvas) return;
    const UiWidget* w = getComponent<UiWidget>();
    if (!w) return;
    const glm::vec2 p = e.canvas->screenToLocal(e.screenPosition, screenOf(world()), transform());
    const float left = -w->pivot.x * w->width, bottom = -w->pivot.y * w->height;
    if (vertical) setValue(w->height > 0 ? (p.y - bottom) / w->height : 0);
    else setValue(w->width > 0 ? (p.x - left) / w->width : 0);
}

}  // namespace sb
