#pragma once
// The greeting of a character standing in the park: a tap on it plays its "Intro"
// state once, and taps during those 3 s are ignored. On the root of each menu
// character's content ("M_TAKUMO" ...); the room manager starts it.

#include "engine/core/Component.h"

namespace game {

class TamanCharacterMessage : public sb::Component {
    SB_COMPONENT(TamanCharacterMessage)
public:
    static void describe(sb::TypeBuilder<TamanCharacterMessage>& t) {
        t.field("showtext", &TamanCharacterMessage::showtext);
        t.operation("munculText", &TamanCharacterMessage::munculText);
    }

    static constexpr double kGreetingSeconds = 3;

    bool showtext = false;  // a greeting is playing

    // Plays "Intro" on the first animator among the character's children, unless one plays.
    void munculText();

    // Hiding the character ends its greeting's routine: the next tap may greet again.
    void onDisable() override { showtext = false; }

private:
    sb::Routine greet();
};

}  // namespace game
