/*
 * Polls Escape each update and asks the scene stack to go back.
 */
#include "game/core/BackKeyHandler.h"

namespace game {

void BackKeyHandler::update() {
    if (world().input().getKeyDown(sb::Key::Escape)) SceneStackManager::Instance().LoadPrevious(world());
}

}  // namespace game
