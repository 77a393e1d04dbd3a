#pragma once
// A listener of "EVENT_TOOLS" that finds the run manager when it wakes and does
// nothing with the message: kept so that content carrying it loads and so that a
// gadget's start and end reach one more observer, as the bus catalogue lists.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/data/GameEnums.h"

namespace game {

class NewGameManager;

class ToolsSpawner : public sb::Component {
    SB_COMPONENT(ToolsSpawner)
public:
    static void describe(sb::TypeBuilder<ToolsSpawner>&) {}

    sb::Ref<NewGameManager> gameManager;  // the run manager, found at wake-up

    // "EVENT_TOOLS": nothing.
    void SpawningTools(const void* sender, const ListToolsEnum& tool);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace game
