/*
 * Appends the panel's alpha and depth as key=value dump text.
 */
#include "engine/ui/UiPanel.h"

namespace sb {

void UiPanel::appendDumpText(std::string& out) const {
    out += "alpha=" + dumpNumber(alpha) + " depth=" + std::to_string(depth);
}

}  // namespace sb
