#pragma once
// Groups widgets: its alpha multiplies theirs (fades) and its depth orders them
// above or below the widgets of other panels.

#include "engine/core/Component.h"
#include "engine/ui/DumpText.h"

namespace sb {

class UiPanel : public Component, public DumpText {
    SB_COMPONENT(UiPanel)
public:
    static void describe(TypeBuilder<UiPanel>& t) { t.field("alpha", &UiPanel::alpha).field("depth", &UiPanel::depth); }
    void appendDumpText(std::string& out) const override;

    float alpha = 1;  // 0..1
    int depth = 0;    // higher panels are drawn, and touched, above lower ones
};

}  // namespace sb
