#pragma once
// A printed card as the tracker knows it, on the card object of the scan scene:
// its trackable name, its tracker data file and where that file is stored. The
// scanner shows the card's content (the model placed on it) at the pose the tracker
// reports, and hides it when the card is not the one in view.
//
// Owned by its card object (with a MarkerDetector); the scanner holds Refs to it.
// Poses arrive in the tracker's camera space (metres, right-handed, looking down
// -z); the card object is placed in the world through the main camera, in scene
// units of `unitsPerMetre`, with its +y out of the card's face and its +z towards
// the card's top edge, so a model stands up on the card.
//
// The poses of a card held still wobble from picture to picture (a small card's
// corners are found to within a pixel or two, which tilts its face by tens of degrees
// now and then): while a card stays in view it follows them smoothly, over about
// `smoothingSeconds`, so its model neither shakes nor tips over for one picture. A
// card coming into view takes its pose at once.

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

// Where a tracker data file is kept.
enum class TrackerStorage : int {
    Package = 0,   // inside the application: a name relative to the read-only data folder
    Absolute = 1,  // a path used as it is
};

class CardTrackable : public sb::Component {
    SB_COMPONENT(CardTrackable)
public:
    static void describe(sb::TypeBuilder<CardTrackable>& t) {
        t.field("trackableName", &CardTrackable::trackableName)
            .field("trackerDataFileName", &CardTrackable::trackerDataFileName)
            .field("storageType", &CardTrackable::storageType)
            .field("unitsPerMetre", &CardTrackable::unitsPerMetre)
            .field("smoothingSeconds", &CardTrackable::smoothingSeconds);
    }

    std::string trackableName;          // unique in the scene; what tracking results name
    std::string trackerDataFileName;    // the card set's tracker data; empty: not tracked
    TrackerStorage storageType = TrackerStorage::Absolute;
    float unitsPerMetre = 1;            // scene units per metre of the tracker's poses
    float smoothingSeconds = 0.15f;     // how fast a card in view follows its poses; 0: at once

    // Places the card object at `pose` (image frame -> tracker camera space) seen from
    // the main camera, or on its way there when it was placed the frame before too,
    // and shows its content. Without a main camera it only shows it.
    void OnTrackSuccess(int id, const std::string& name, const glm::mat4& pose);
    // Hides the content: every renderer below the card object is switched off.
    void OnTrackFail();
    bool contentShown() const { return m_shown; }
    // Brings content added below the card since (a model placed on it) to the
    // card's shown or hidden state.
    void refreshContent() { showRenderers(m_shown); }
    int lastId() const { return m_lastId; }  // the id of the last OnTrackSuccess

private:
    void showRenderers(bool on);

    bool m_shown = true;
    int m_lastId = -1;
    std::uint64_t m_placedFrame = 0;  // the frame of the last placing; 0: never placed
};

}  // namespace game
