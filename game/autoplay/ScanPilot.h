#pragma once
// The card scanner's pilot: a child holding cards under the camera. It waits while
// the scanner gets ready, closes the warning pop-up, keeps still while the camera
// shows the cards and the scanner unlocks them ("New Marker Unlocked!!" ...), then
// taps BACK to the menu once the camera has shown all of its pictures once and no
// request to the servers is in flight (the new cards' saves), so the menu that
// follows offers what was unlocked. Made by the autoplay's driver when the scanner
// loads; it only runs the scanner when it was given a camera.
//
// What it sees: the scanner's panels, the notification's text and how many pictures
// the camera has shown (the picture on the screen changes).

#include <cstdint>
#include <set>
#include <string>

#include "game/autoplay/ScenePilot.h"

namespace game {

class ScanPilot final : public ScenePilot {
public:
    static constexpr double kLookSeconds = 1.0;   // unscaled seconds before the first tap
    static constexpr double kBeatSeconds = 0.4;   // unscaled seconds between two taps
    static constexpr double kRetrySeconds = 3;    // unscaled seconds before BACK is tapped again
    // Wall seconds of showing cards when the camera's length is not known (a video or
    // a webcam) or it shows nothing.
    static constexpr double kShowSeconds = 20;
    // Pictures shown after the last one before leaving, so the last card's answer is in.
    static constexpr int kSpareFrames = 15;

    // `pictures`: how many pictures the camera plays in one round (a folder's
    // pictures); 0 when it is not known.
    explicit ScanPilot(int pictures) : m_pictures(pictures) {}

    void step(sb::World& world, PilotInput& out) override;

    // The distinct "New Marker Unlocked!!" notifications seen so far.
    int unlocked() const { return static_cast<int>(m_unlocked.size()); }
    bool left() const { return m_left; }  // BACK has been tapped

private:
    bool doneShowing(const sb::World& world, double wall);

    int m_pictures = 0;
    double m_since = -1;          // unscaled time of the first step
    double m_tappedAt = -1;       // unscaled time of the last tap
    double m_readySince = -1;     // wall seconds when the scanner was first seen ready
    std::uint64_t m_firstPicture = 0;  // the camera's picture number then; 0: none yet
    std::set<std::string> m_unlocked;
    bool m_left = false;
};

}  // namespace game
