#pragma once
// The gadget controller of a run, on the run manager's object. NOT BUILT YET: the
// timed gadgets, the pickups on the track and the three-gadget offer do not exist
// so far. What is here is only what the run reads today: the loadout it is given at
// the start of a run and whether a gadget is acting (never, until gadgets exist).

#include <vector>

#include "engine/core/Component.h"
#include "game/data/PlayerSelectionDetail.h"

namespace game {

class ToolsAndPoweup : public sb::Component {
    SB_COMPONENT(ToolsAndPoweup)
public:
    PlayerSelectionDetail selection;  // the run's loadout, as handed over at the start
    bool onUseTools = false;          // a gadget acts now (always false until gadgets exist)

    // Keeps the run's loadout.
    void UpdateToolsData(const PlayerSelectionDetail& detail) { selection = detail; }
    // A gadget picked on the choice panel (zero-based index). Not built yet: logs so.
    void SelectedToolsChoice(int index);
};

}  // namespace game
