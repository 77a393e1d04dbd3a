#pragma once
// The result screen's pilot: watches the score count up, waits while the game is
// still talking to the server (the upload and the saves after it), then taps
// CONTINUE, as a child who waits for the screen to settle would. Taps again if the
// screen is still there a few seconds later.

#include "game/autoplay/ScenePilot.h"

namespace game {

class ResultsPilot final : public ScenePilot {
public:
    static constexpr double kLookSeconds = 2.5;     // unscaled, at least, before the press
    static constexpr int kQuietFrames = 10;         // frames with no request in flight before the press
    static constexpr double kRetrySeconds = 3.0;    // unscaled, between presses
    static constexpr double kGiveUpWaitingSeconds = 40.0;  // wall seconds after which it presses anyway

    void step(sb::World& world, PilotInput& out) override;

private:
    double m_since = -1;        // unscaled time of the first step
    double m_wallSince = -1;    // wall time of the first step
    double m_pressedAt = -1;    // unscaled time of the last press
    int m_quiet = 0;            // consecutive frames without a request in flight
};

}  // namespace game
