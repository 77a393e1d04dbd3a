#pragma once
// The boot scene's pilot: when the name-entry panel asks for a user name it taps the
// field, types a name and taps OK; when the name is taken it clears the field and
// tries another; when the error pop-up shows it taps TRY AGAIN after a moment.
// Everything else in the boot (sign-in, downloads) needs no player.

#include <string>

#include "game/autoplay/PilotDice.h"
#include "game/autoplay/ScenePilot.h"

namespace game {

class BootPilot final : public ScenePilot {
public:
    static constexpr double kLookSeconds = 1.0;    // unscaled, before answering a panel
    static constexpr double kAnswerSeconds = 4.0;  // unscaled wait for the name's answer

    explicit BootPilot(uint64_t seed) : m_dice(seed) {}

    void step(sb::World& world, PilotInput& out) override;
    const std::string& lastName() const { return m_name; }

private:
    PilotDice m_dice;
    std::string m_name;       // the name typed last
    double m_panelSince = -1; // unscaled time the current panel was first seen; -1: none
    double m_sentAt = -1;     // unscaled time the name was confirmed; -1: not yet
};

}  // namespace game
