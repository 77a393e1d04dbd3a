#pragma once
// A picture from an atlas, tinted by its colour. `material` names a look that
// overrides the sprite's own (e.g. a grey look for locked items); empty means none.
// `fillAmount` shows that share of the picture from its left (progress bars).
// `cornerRadius` rounds the corners of what is shown (the filled share included); a
// radius of half the shorter side makes a pill or a circle, and larger ones count as that.

#include <string>

#include "engine/ui/DumpText.h"
#include "engine/ui/UiWidget.h"

namespace sb {

class UiSprite : public UiWidget, public DumpText {
    SB_COMPONENT(UiSprite)
public:
    static void describe(TypeBuilder<UiSprite>& t) {
        describeWidget(t);
        t.field("atlas", &UiSprite::atlas).field("spriteName", &UiSprite::spriteName);
        t.field("material", &UiSprite::material).field("fillAmount", &UiSprite::fillAmount);
        t.field("cornerRadius", &UiSprite::cornerRadius);
        t.operation("SetSpriteName", &UiSprite::setSpriteName);
    }
    void setSpriteName(std::string name) { spriteName = std::move(name); }
    void appendDumpText(std::string& out) const override;

    std::string atlas;
    std::string spriteName;
    std::string material;   // empty: the sprite's own look
    float fillAmount = 1;   // 0..1
    float cornerRadius = 0; // local units; 0: square corners
};

}  // namespace sb
