#pragma once
// A one-line text field. A click selects it (and deselects any other); while selected, Backspace removes the
// last character and Return submits (onSubmit) and deselects. Text comes from
// typeText (the window's text events, or a script's "type") and setText. onChange
// fires once per change of text, with the field (UiTextInput*) as default argument.
// `label`, when set, shows the text, or the placeholder while the text is empty.
// characterLimit counts UTF-8 characters (0: no limit).

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/ui/DumpText.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/UiLabel.h"

namespace sb {

class UiTextInput : public Component, public PointerHandler, public DumpText {
    SB_COMPONENT(UiTextInput)
public:
    static void describe(TypeBuilder<UiTextInput>& t) {
        t.field("text", &UiTextInput::text).field("placeholder", &UiTextInput::placeholder);
        t.field("characterLimit", &UiTextInput::characterLimit).field("isEnabled", &UiTextInput::isEnabled);
        t.field("label", &UiTextInput::label).field("onChange", &UiTextInput::onChange).field("onSubmit", &UiTextInput::onSubmit);
        t.operation("SetText", &UiTextInput::setText).operation("Submit", &UiTextInput::submit);
    }

    void setText(std::string value);   // cut to characterLimit
    void typeText(std::string_view typed);  // appends, up to characterLimit
    void submit();
    bool selected() const { return m_selected; }
    void setSelected(bool s);

    void start() override { showText(); }
    void update() override;
    void onDisable() override { m_selected = false; }
    void onPointerClick(const PointerEvent&) override { setSelected(true); }
    void appendDumpText(std::string& out) const override;

    std::string text;         // UTF-8
    std::string placeholder;  // shown by the label while text is empty
    int characterLimit = 0;
    bool isEnabled = true;
    Ref<UiLabel> label;
    UiEvent onChange;
    UiEvent onSubmit;

private:
    void showText();
    bool m_selected = false;
};

// The selected text field of the World, if any: where the window's text goes.
UiTextInput* selectedTextInput(const World& world);

}  // namespace sb
