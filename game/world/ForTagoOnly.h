#pragma once
// A small tag: on a gadget choice button (id = zero-based gadget index), on a gadget
// pickup spot of a track piece (id = the ListToolsEnum value placed there, 999 for
// none) and on the menu's selected-gadget marker. Buttons call its operations by name.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class ForTagoOnly : public sb::Component {
    SB_COMPONENT(ForTagoOnly)
public:
    static constexpr int kNoGadget = 999;

    static void describe(sb::TypeBuilder<ForTagoOnly>& t) {
        t.field("id", &ForTagoOnly::id).field("name", &ForTagoOnly::name).field("objectTurnOff", &ForTagoOnly::objectTurnOff);
        t.operation("ButtonChoice", &ForTagoOnly::ButtonChoice).operation("TurnOffObject", &ForTagoOnly::TurnOffObject);
    }

    int id = kNoGadget;
    std::string name;                      // the gadget's display name
    sb::Ref<sb::GameObject> objectTurnOff;  // what TurnOffObject toggles

    // A choice button's press with its own id: logs "tool used = <name>" and posts
    // "EVENT_FROM_CHOICE" with the gadget value id + 1.
    void ButtonChoice(int buttonId);
    // Shows objectTurnOff if hidden, hides it if shown.
    void TurnOffObject();
};

}  // namespace game
