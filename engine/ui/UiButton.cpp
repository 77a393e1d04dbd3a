/*
 * Fires the button's event only while the control takes clicks, and describes its state and
 * operations for dumps.
 */
#include "engine/ui/UiButton.h"

namespace sb {

void UiButton::click() {
    if (!isEnabled || !isActiveAndEnabled()) return;
    onClick.fire();
}

void UiButton::appendDumpText(std::string& out) const {
    out += isEnabled ? "enabled" : "disabled";
    if (!onClick.calls.empty()) {
        out += " ->";
        for (const UiCall& c : onClick.calls) out += " " + c.operation;
    }
}

}  // namespace sb
