/*
 * Dumps the sprite name, adding material and fill only when they differ from defaults.
 */
#include "engine/ui/UiSprite.h"

namespace sb {

void UiSprite::appendDumpText(std::string& out) const {
    out += dumpQuoted(spriteName);
    if (!material.empty()) out += " material=" + material;
    if (fillAmount != 1) out += " fill=" + dumpNumber(fillAmount);
}

}  // namespace sb
