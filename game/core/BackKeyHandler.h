#pragma once
// The back key (Escape on the desktop): goes back one scene on the scene stack.

#include "game/core/SceneStackManager.h"
#include "game/core/Singleton.h"

namespace game {

class BackKeyHandler : public Singleton<BackKeyHandler> {
    SB_COMPONENT(BackKeyHandler)
public:
    void update() override;
};

}  // namespace game
