/*
 * Two button operations: one posts the chosen gadget on the bus, the other flips an object's
 * active state.
 */
#include "game/world/ForTagoOnly.h"

#include "engine/core/Log.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace game {

void ForTagoOnly::ButtonChoice(int buttonId) {
    sb::Log::info("tool used = " + name);
    // The value comes from the argument, not the id field: button 0 posts enum value 1.
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::EVENT_FROM_CHOICE,
                                               static_cast<ListToolsEnum>(buttonId + 1));
}

void ForTagoOnly::TurnOffObject() {
    if (objectTurnOff) objectTurnOff->setActive(!objectTurnOff->activeSelf());
}

}  // namespace game
