#pragma once
// A soft round shadow under the character: its object (a flat dark disc, a child of
// the character) is put on the ground straight below its parent in every late
// update, found by a ray cast down against "Ground", and shrinks and fades a little
// as the character rises, so a child sees where the character will land. With no
// ground below (a gap, or far up in flight) the disc is hidden.

#include "engine/core/Component.h"

namespace game {

class BlobShadow : public sb::Component {
    SB_COMPONENT(BlobShadow)
public:
    static void describe(sb::TypeBuilder<BlobShadow>& t) {
        t.field("size", &BlobShadow::size)
            .field("opacity", &BlobShadow::opacity)
            .field("fadeHeight", &BlobShadow::fadeHeight)
            .field("maxDistance", &BlobShadow::maxDistance);
    }
    float size = 1.2f;         // disc diameter on the ground, units
    float opacity = 0.45f;     // disc alpha on the ground
    float fadeHeight = 8;      // height at which the disc is at its smallest and faintest
    float maxDistance = 60;    // no ground within this far below: hidden
    static constexpr float kSmallest = 0.45f;  // share of size and opacity left at fadeHeight
    static constexpr float kLift = 0.03f;      // above the ground, so it never flickers into it

    // The disc's scale factor and alpha share for a parent at `height` above the ground.
    static float shrinkAt(float height, float fadeHeight);

    void lateUpdate() override;
};

}  // namespace game
