#pragma once
// An on/off control. A click flips it; setValue sets it. onChange fires once per
// change of value (never for a set to the value it holds), with the toggle itself
// (UiToggle*) as default argument. Toggles sharing a non-zero group are exclusive:
// switching one on switches the others of the group off (each fires its own change),
// and a click on the one that is on leaves it on unless optionCanBeNone.
// `checkmark`, when set, is shown while the toggle is on.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/DumpText.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace sb {

class UiToggle : public Component, public PointerHandler, public DumpText {
    SB_COMPONENT(UiToggle)
public:
    static void describe(TypeBuilder<UiToggle>& t) {
        t.field("value", &UiToggle::value).field("isEnabled", &UiToggle::isEnabled).field("group", &UiToggle::group);
        t.field("optionCanBeNone", &UiToggle::optionCanBeNone).field("checkmark", &UiToggle::checkmark);
        t.field("onChange", &UiToggle::onChange);
        t.operation("SetValue", &UiToggle::setValue).operation("SetEnabled", &UiToggle::setIsEnabled);
    }

    void setValue(bool on);
    void setIsEnabled(bool v) { isEnabled = v; }

    void start() override { showCheckmark(); }
    void onPointerClick(const PointerEvent&) override;
    void appendDumpText(std::string& out) const override;

    bool value = false;            // set directly only while building (fires nothing)
    bool isEnabled = true;         // false: clicks ignored
    int group = 0;                 // 0: independent
    bool optionCanBeNone = false;  // a group may end with none on
    Ref<GameObject> checkmark;
    UiEvent onChange;

private:
    void showCheckmark();
};

}  // namespace sb
