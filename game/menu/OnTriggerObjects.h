#pragma once
// A zone of the menu's room: a trigger volume tagged "Interactions" that the walking
// character steps into. While the character stands in it the zone's highlight (its
// first child) shows and its `id` is posted as "SELECTED_ID_ROOM" (0 again on
// leaving), so the room manager knows which panel a tap opens. One per zone object,
// set up by the room's builder; the walking character calls SetTrigger by name.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class OnTriggerObjects : public sb::Component {
    SB_COMPONENT(OnTriggerObjects)
public:
    static void describe(sb::TypeBuilder<OnTriggerObjects>& t) {
        t.field("id", &OnTriggerObjects::id).field("altID", &OnTriggerObjects::altID);
        t.operation("SetTrigger", &OnTriggerObjects::SetTrigger)
            .operation("pressedObject", &OnTriggerObjects::pressedObject);
    }

    static constexpr float kPressedScale = 0.8f;
    static constexpr double kPressSeconds = 0.2;  // down, and again back up

    std::int32_t id = 0;     // the zone's number, posted while the character stands in it
    std::int32_t altID = 0;  // the panel a tap opens while the fold-out icon menu is open
    sb::Ref<sb::GameObject> triggerObject;  // the highlight: the first child, hidden until entered

    // true: show the highlight and post id; false: hide it and post 0.
    void SetTrigger(bool entered);
    // The pressed look (the highlight squeezes and springs back) and the button sound.
    void pressedObject();

    void awake() override;
};

}  // namespace game
