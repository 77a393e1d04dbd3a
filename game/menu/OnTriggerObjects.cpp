/*
 * Shows a zone's highlight child and broadcasts its id on entry, then undoes both on leaving; a
 * press only animates the highlight and plays a sound.
 */
#include "game/menu/OnTriggerObjects.h"

#include "engine/core/World.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"
#include "game/core/SoundManager.h"

namespace game {

void OnTriggerObjects::awake() {
    if (gameObject().childCount() > 0) triggerObject = gameObject().child(0);
    if (triggerObject) triggerObject->setActive(false);
}

void OnTriggerObjects::SetTrigger(bool entered) {
    if (triggerObject) triggerObject->setActive(entered);
    // Leaving posts 0, so a zone needs a nonzero id to be told apart.
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::SELECTED_ID_ROOM, entered ? id : 0);
}

void OnTriggerObjects::pressedObject() {
    if (triggerObject) {
        sb::GameObject* highlight = triggerObject.get();
        // The callback runs after this method has returned, so it tests this Ref before scaling
        // back up.
        sb::Ref<sb::GameObject> held = highlight;
        sb::Tweens* tweens = &world().tweens();
        tweens->scale(*highlight, glm::vec3(kPressedScale), kPressSeconds).onComplete([tweens, held] {
            if (held) tweens->scale(*held, glm::vec3(1), kPressSeconds);
        });
    }
    if (SoundManager* sound = SoundManager::Instance.get()) sound->playSoundButton();
}

}  // namespace game
