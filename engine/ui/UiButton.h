#pragma once
// A clickable control: a click (press and release over it) fires onClick, which
// calls operations by name (e.g. "ChangePanelMainMenu" with 3 on the menu object).
// A button whose isEnabled is false, or whose component is disabled, ignores
// clicks but still covers what lies below it. Its touch area is the widget on its
// object or on a child (a touch on a child's widget bubbles up to it).

#include "engine/core/Component.h"
#include "engine/ui/DumpText.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace sb {

class UiButton : public Component, public PointerHandler, public DumpText {
    SB_COMPONENT(UiButton)
public:
    static void describe(TypeBuilder<UiButton>& t) {
        t.field("isEnabled", &UiButton::isEnabled).field("onClick", &UiButton::onClick);
        t.operation("SetEnabled", &UiButton::setIsEnabled).operation("Click", &UiButton::click);
    }

    void setIsEnabled(bool value) { isEnabled = value; }
    // Fires onClick when the button takes clicks (isEnabled, active and enabled).
    void click();
    bool pressed() const { return m_pressed; }

    void onPointerDown(const PointerEvent&) override { m_pressed = isEnabled; }
    void onPointerUp(const PointerEvent&) override { m_pressed = false; }
    void onPointerClick(const PointerEvent&) override { click(); }
    void onDisable() override { m_pressed = false; }
    void appendDumpText(std::string& out) const override;

    bool isEnabled = true;  // false: greyed out, clicks ignored
    UiEvent onClick;        // default argument: none

private:
    bool m_pressed = false;  // held down on it right now
};

}  // namespace sb
