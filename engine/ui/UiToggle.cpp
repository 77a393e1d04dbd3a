/*
 * Switches a toggle and, when it goes on, the others of its group off.
 */
#include "engine/ui/UiToggle.h"

#include "engine/core/World.h"

namespace sb {

void UiToggle::showCheckmark() {
    if (GameObject* c = checkmark.get(); c && c->activeSelf() != value) c->setActive(value);
}

void UiToggle::setValue(bool on) {
    if (on == value) return;
    value = on;
    showCheckmark();
    // The others go off through setValue(false), which never enters this branch, so the recursion
    // stops there; their onChange fires before this one's.
    if (on && group != 0) {
        for (UiToggle* other : world().findObjectsOfType<UiToggle>(true))
            if (other != this && other->group == group && other->value) other->setValue(false);
    }
    onChange.fire(this);
}

void UiToggle::onPointerClick(const PointerEvent&) {
    if (!isEnabled) return;
    if (value && group != 0 && !optionCanBeNone) return;
    setValue(!value);
}

void UiToggle::appendDumpText(std::string& out) const {
    out += value ? "on" : "off";
    if (!isEnabled) out += " disabled";
}

}  // namespace sb
