#pragma once
// A line (or lines) of text. Takes no touches unless raycastTarget is set.

#include <string>

#include "engine/ui/DumpText.h"
#include "engine/ui/UiWidget.h"

namespace sb {

enum class UiAlignment { Left, Center, Right };

class UiLabel : public UiWidget, public DumpText {
    SB_COMPONENT(UiLabel)
public:
    UiLabel() { raycastTarget = false; }
    static void describe(TypeBuilder<UiLabel>& t) {
        describeWidget(t);
        t.field("text", &UiLabel::text).field("fontSize", &UiLabel::fontSize).field("alignment", &UiLabel::alignment);
        t.operation("SetText", &UiLabel::setText);
    }
    void setText(std::string value) { text = std::move(value); }
    void appendDumpText(std::string& out) const override;

    std::string text;   // UTF-8
    int fontSize = 24;  // canvas units
    UiAlignment alignment = UiAlignment::Center;
};

}  // namespace sb
