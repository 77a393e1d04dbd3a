/*
 * Clears the callback field before calling, so a repeated onDestroy finds nothing to raise.
 */
#include "game/world/NotifyOnDestroy.h"

namespace game {

void NotifyOnDestroy::onDestroy() {
    if (!Destroyed) return;
    const DestroyedFn fn = std::move(Destroyed);  // raised once
    Destroyed = nullptr;
    fn(AssetReference, *this);
}

}  // namespace game
