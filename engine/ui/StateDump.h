#pragma once
// A text picture of what the screen would show, for tests and for people: the
// active scene's object tree (then the objects kept across scene loads), one object
// per line, indented by depth, with "(inactive)" on objects switched off and, in
// brackets, each component with its state: a label's text, a toggle's on/off, a
// slider's or bar's value (DumpText), or else its plain registered fields.
//
//   scene "MainMenu" (1)
//   Canvas [UiCanvas referenceWidth=1280 referenceHeight=720 sortOrder=0]
//     Title [UiLabel "SELECTED  0 / 3"]
//     Music [UiSlider 0.75]
//     Settings (inactive) [UiPanel alpha=1 depth=0]

#include <iosfwd>
#include <string>

namespace sb {

class GameObject;
class World;

std::string dumpScene(const World& world);
// One object and its subtree, in the same form, starting at `indent` levels.
void dumpObject(const GameObject& object, std::string& out, int indent = 0);

}  // namespace sb
