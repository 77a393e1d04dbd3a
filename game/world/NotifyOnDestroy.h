#pragma once
// Added by PlatformSpawn to each piece it lays: remembers which content reference
// the piece came from and tells the spawner when the piece is destroyed, so the
// spawner can drop the content with its last piece.

#include <functional>

#include "engine/content/AssetRef.h"
#include "engine/core/Component.h"

namespace game {

class NotifyOnDestroy : public sb::Component {
    SB_COMPONENT(NotifyOnDestroy)
public:
    using DestroyedFn = std::function<void(const sb::AssetReference& reference, NotifyOnDestroy& notifier)>;

    sb::AssetReference AssetReference;  // the reference the piece was made from
    DestroyedFn Destroyed;              // raised once, from onDestroy

    void onDestroy() override;
};

}  // namespace game
