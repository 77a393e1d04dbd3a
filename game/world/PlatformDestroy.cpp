/*
 * The request for the next piece goes out at once, while the removal waits, so the old piece stays
 * under the character for a moment. Only objects tagged Player set this off.
 */
#include "game/world/PlatformDestroy.h"

#include "engine/physics/Collider.h"
#include "game/app/_Assetbundle.h"
#include "game/core/ReMessageCenter.h"
#include "game/core/ReNotificationCenter.h"

namespace game {

void PlatformDestroy::awake() { parentTarget = gameObject().parent(); }

void PlatformDestroy::onTriggerEnter(sb::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    ReNotificationExtensions::PostNotification(this, ReMessageCenter::MG_DESTROYANDSPAWN);
    invoke("DelayDestroy", kRemoveDelay);
}

void PlatformDestroy::DelayDestroy() {
    // The piece may have gone during the delay; the weak reference then tests false.
    if (parentTarget) _Assetbundle::RemoveObject(parentTarget.get());
}

}  // namespace game
