/*
 * Each step passes a row of gates: the first look, the wait since the last tap, the loading
 * overlay, the warning pop-up, then the showing of the cards; BACK is tapped only past all of
 * them. Taps are timed in unscaled time, the showing in camera pictures or wall seconds. Unlock
 * notices are read before the gates, so they are noted while it waits too.
 */
#include "game/autoplay/ScanPilot.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/DeviceCamera.h"
#include "engine/ui/UiLabel.h"
#include "engine/web/WebClient.h"

namespace game {

namespace {

constexpr const char* kWarning = "Canvas/WarningPopUp";
constexpr const char* kWarningOk = "Canvas/WarningPopUp/OkButton";
constexpr const char* kLoading = "LoadingCanvas/LoadingOverlay";
constexpr const char* kNotificationLabel = "Canvas/Notification/Label";
constexpr const char* kBack = "Canvas/BackButton";
constexpr std::string_view kUnlockedText = "New Marker Unlocked!!";

std::uint64_t pictureNumber(const sb::World& world) {
    const sb::DeviceCamera* camera = world.subsystem<sb::DeviceCamera>();
    return camera && camera->isOpen() ? camera->latestFrame().number : 0;
}

}  // namespace

// Keeps the first nonzero picture number it sees as the start, so time without a picture does not
// count. With 90 pictures it is done 105 numbers later, or after 23 wall seconds if the count
// stalls; a request in flight holds back both.
bool ScanPilot::doneShowing(const sb::World& world, double wall) {
    const std::uint64_t picture = pictureNumber(world);
    if (m_firstPicture == 0) m_firstPicture = picture;
    const sb::WebClient* web = world.subsystem<sb::WebClient>();
    if (web && web->inFlight() > 0) return false;  // a card's report or save is on its way
    if (m_pictures > 0 && m_firstPicture > 0 &&
        picture >= m_firstPicture + static_cast<std::uint64_t>(m_pictures + kSpareFrames))
        return true;
    // Nothing to count by, or a camera that stopped: leave after a while all the same.
    return wall - m_readySince > kShowSeconds + (m_pictures > 0 ? m_pictures / 30.0 : 0);
}

void ScanPilot::step(sb::World& world, PilotInput& out) {
    const double now = world.time().unscaledTime;
    const double wall = wallSeconds();
    if (m_since < 0) m_since = now;
    // The set keeps a text read again on later frames from counting twice.
    if (const sb::GameObject* label = world.find(kNotificationLabel))
        if (const auto* l = label->getComponent<sb::UiLabel>(); l && l->text.starts_with(kUnlockedText))
            m_unlocked.insert(l->text);
    if (now - m_since < kLookSeconds) return;
    // After BACK, tap again only when the scene has not gone a good while later.
    if (m_tappedAt >= 0 && now - m_tappedAt < (m_left ? kRetrySeconds : kBeatSeconds)) return;
    if (world.find(kLoading)) return;  // the scanner is getting ready

    glm::vec2 at;
    if (world.find(kWarning)) {
        if (screenPointOf(world, kWarningOk, at)) {
            out.tap(at);
            m_tappedAt = now;
        }
        return;
    }
    // Set once, with overlay and pop-up both gone, so getting ready does not use up the showing
    // time.
    if (m_readySince < 0) m_readySince = wall;
    if (!doneShowing(world, wall) || !screenPointOf(world, kBack, at)) return;
    if (!m_left)
        sb::Log::info("autoplay: back from the scanner after " + std::to_string(pictureNumber(world) - m_firstPicture) +
                      " camera pictures, " + std::to_string(unlocked()) + " cards unlocked");
    out.tap(at);
    m_tappedAt = now;
    m_left = true;
}

}  // namespace game
