#pragma once
// A picture from an atlas, tinted by its colour. `image` names a picture file instead
// (a card, a photo: anything not packed in an atlas), shown whole or, when
// `imageRect` has a size, that rectangle of it (image pixels, x, y from the top-left,
// width, height); a file that cannot be read is drawn as flat colour, as an unknown
// atlas is. `material` names a look that
// overrides the sprite's own (e.g. a grey look for locked items); empty means none.
// `fillAmount` shows that share of the picture from its left (progress bars).
// `cornerRadius` rounds the corners of what is shown (the filled share included); a
// radius of half the shorter side makes a pill or a circle, and larger ones count as that.

#include <string>

#include <glm/vec4.hpp>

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
        t.field("image", &UiSprite::image).field("imageRect", &UiSprite::imageRect);
        t.operation("SetSpriteName", &UiSprite::setSpriteName);
    }
    void setSpriteName(std::string name) { spriteName = std::move(name); }
    void appendDumpText(std::string& out) const override;

    std::string atlas;
    std::string spriteName;
    std::string image;      // a picture file shown instead of the atlas' sprite; empty: none
    glm::vec4 imageRect{0}; // x, y, width, height in the file's pixels; no size: the whole picture
    std::string material;   // empty: the sprite's own look
    float fillAmount = 1;   // 0..1
    float cornerRadius = 0; // local units; 0: square corners
};

}  // namespace sb
