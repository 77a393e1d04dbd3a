#pragma once
// The main menu's pilot: starts the next run with the loadout the autoplay chose
// (character, up to three gadgets, an open era). Made by the autoplay's driver each
// time the main menu loads; it acts after a child's moment of looking at the menu.
//
// For now it takes the run shortcut: after the wait it stores the loadout under
// "GameStartData", as the menu's start button does, and loads the run scene.

#include "game/autoplay/ScenePilot.h"
#include "game/data/PlayerSelectionDetail.h"

namespace game {

class MenuPilot final : public ScenePilot {
public:
    static constexpr double kLookSeconds = 1.5;  // unscaled seconds before the first action

    explicit MenuPilot(PlayerSelectionDetail loadout) : m_loadout(std::move(loadout)) {}

    void step(sb::World& world, PilotInput& out) override;
    bool started() const { return m_started; }  // the run has been asked for

private:
    PlayerSelectionDetail m_loadout;
    double m_since = -1;  // unscaled time of the first step; -1 before it
    bool m_started = false;
};

}  // namespace game
