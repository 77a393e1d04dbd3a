/*
 * Gives a label's dump line its text, quoted by dumpQuoted.
 */
#include "engine/ui/UiLabel.h"

namespace sb {

void UiLabel::appendDumpText(std::string& out) const { out += dumpQuoted(text); }

}  // namespace sb
