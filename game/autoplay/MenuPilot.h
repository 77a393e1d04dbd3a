#pragma once
// The main menu's pilot: starts the next run with the loadout the autoplay chose
// (character, up to three gadgets, an open era) by tapping the menu's buttons as a
// child does: PLAY on the home screen, the character, NEXT, the gadgets, NEXT, the
// era, GO. Made by the autoplay's driver each time the main menu loads; it acts after
// a child's moment of looking at the menu, one tap per beat, and only while no fade
// runs. What it sees is the scene: which panel is shown, which marks are on.
// A pop-up of the day over the home screen is closed first.
//
// Told to scan gadget cards first (the autoplay was given a camera and the player
// owns few gadgets), it goes the same way to the gadgets panel and taps its SCAN
// button instead, which opens the card scanner for gadget cards.

#include <string>

#include "game/autoplay/ScenePilot.h"
#include "game/data/PlayerSelectionDetail.h"

namespace game {

class MenuPilot final : public ScenePilot {
public:
    static constexpr double kLookSeconds = 1.5;  // unscaled seconds before the first action
    static constexpr double kBeatSeconds = 0.4;  // unscaled seconds between two taps
    static constexpr int kTriesPerChoice = 3;    // taps on a choice that does not take before going on

    explicit MenuPilot(PlayerSelectionDetail loadout, bool scanGadgetsFirst = false)
        : m_loadout(std::move(loadout)), m_scanFirst(scanGadgetsFirst) {}

    void step(sb::World& world, PilotInput& out) override;
    bool started() const { return m_started; }  // GO has been tapped
    bool scanning() const { return m_scanning; }  // the gadgets panel's SCAN has been tapped

private:
    // The next tap the loadout needs on what is shown; empty when there is nothing to do.
    std::string nextTap(const sb::World& world);
    // Counts a tap on `path`; false once it has been tapped kTriesPerChoice times.
    bool tryChoice(const std::string& path);

    PlayerSelectionDetail m_loadout;
    double m_since = -1;     // unscaled time of the first step; -1 before it
    double m_tappedAt = -1;  // unscaled time of the last tap
    bool m_scanFirst = false;
    bool m_started = false;
    bool m_scanning = false;
    std::string m_lastChoice;  // the choice tapped last, and how often in a row
    int m_choiceTries = 0;
};

}  // namespace game
