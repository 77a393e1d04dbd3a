#pragma once
// Which printed card a card object of the scan scene stands for. One per card
// object, beside its CardTrackable; set by the scene builder, read by the scanner
// (ImageTrackerSample) when the card comes into view.

#include <string>

#include "engine/core/Component.h"
#include "game/data/GameEnums.h"

namespace game {

class MarkerDetector : public sb::Component {
    SB_COMPONENT(MarkerDetector)
public:
    static void describe(sb::TypeBuilder<MarkerDetector>& t) {
        t.field("id", &MarkerDetector::id).field("nameData", &MarkerDetector::nameData).field("typeCard", &MarkerDetector::typeCard);
    }

    int id = 0;                             // the card number 0..199: its collection slot, sent to the server
    std::string nameData;                   // shown in messages; its model's content key is made of it
    CardType typeCard = CardType::Karakter;
};

}  // namespace game
