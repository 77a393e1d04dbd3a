/*
 * Times the end of the intro with one delayed call to StopIntro, scheduled either at wake-up or by
 * the tutorial's closing message.
 */
#include "game/run/TimelinerController.h"

#include "engine/core/StoredSettings.h"
#include "engine/core/World.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/data/SettingsKeys.h"

namespace game {

// Without stored settings, or with any value but 1, nothing is scheduled here and the intro waits
// for TUTORIAL_OPEN.
void TimelinerController::awake() {
    // A returning player's intro starts with the scene; a first run's when the tutorial closes.
    if (world().hasSettings() && world().settings().getInt(SettingsKeys::TutorialOpen) == 1)
        invoke("StopIntro", kIntroSeconds);
}

void TimelinerController::TriggerStopIntro(const void*) { invoke("StopIntro", kIntroSeconds); }

void TimelinerController::StopIntro() {
    // The camera goes off first, so whoever handles GameStart already finds it inactive; an unset
    // reference still lets the run begin.
    if (cameraIntro) cameraIntro->setActive(false);
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_CHANGEGAMESTATE, MainGameState::GameStart);
}

void TimelinerController::onEnable() {
    ReNotificationCenter::instance().AddObserver(Handler::of(this, &TimelinerController::TriggerStopIntro),
                                                 ReMessageCenter::TUTORIAL_OPEN);
}

void TimelinerController::onDisable() {
    ReNotificationCenter::instance().RemoveObserver(Handler::of(this, &TimelinerController::TriggerStopIntro),
                                                    ReMessageCenter::TUTORIAL_OPEN);
}

}  // namespace game
