#pragma once
// The records panel of the main menu: one per "MainMenu" scene, on an object that
// stays active while the menu runs. When it starts it reads the lifetime distance and
// snack totals of the Prehistoric and Future eras (the hub's progress record) and the
// day's scanned cards, and writes its six rows: each a leading text, the number and
// the target as its trailing text ("Reach Total 1234/60000m in Future Era"), with a
// bar filled towards the target. The rows keep the values of that moment.
//
// References are set by the scene builder (game/scenes/MenuDailyPanels.cpp); an empty
// one is skipped. Without a hub the rows keep what the scene gave them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiProgressBar.h"

namespace game {

class distantRecord : public sb::Component {
    SB_COMPONENT(distantRecord)
public:
    static void describe(sb::TypeBuilder<distantRecord>& t) {
        t.field("recordTexts", &distantRecord::recordTexts)
            .field("recordBars", &distantRecord::recordBars)
            .field("recordPanel", &distantRecord::recordPanel)
            .field("distancePrehistoric", &distantRecord::distancePrehistoric)
            .field("distanceFuture", &distantRecord::distanceFuture)
            .field("totalSunbunPrehistoric", &distantRecord::totalSunbunPrehistoric)
            .field("totalSunbunFuture", &distantRecord::totalSunbunFuture)
            .field("totalCard", &distantRecord::totalCard);
        t.operation("updateRecord", &distantRecord::updateRecord)
            .operation("openRecordPanel", &distantRecord::openRecordPanel)
            .operation("closeRecordPanel", &distantRecord::closeRecordPanel);
    }

    // The texts of one row around its number: leading, number, "/", target, unit. The
    // rows, in order: Future Era distance, Prehistoric Era distance, Future Era snacks,
    // Prehistoric Era snacks, the day's cards against 40, then against 100.
    struct RowText {
        std::string_view leading;
        std::int32_t target;  // also where the row's bar is full
        std::string_view unit;
    };
    static constexpr size_t kRows = 6;
    static const std::array<RowText, kRows>& rowTexts();

    // --- set in the scene ---
    std::vector<sb::Ref<sb::UiLabel>> recordTexts;       // the six rows' labels, in rowTexts() order
    std::vector<sb::Ref<sb::UiProgressBar>> recordBars;  // the six rows' bars, in rowTexts() order
    sb::Ref<sb::GameObject> recordPanel;                 // the panel root, for the open and back buttons

    // --- working totals (start 0) ---
    std::int32_t distancePrehistoric = 0;
    std::int32_t distanceFuture = 0;
    std::int32_t totalSunbunPrehistoric = 0;
    std::int32_t totalSunbunFuture = 0;
    std::int32_t totalCard = 0;

    // Takes the totals from the hub's records (adding the day's scanned cards to
    // totalCard) and writes the six rows.
    void updateRecord();
    // The panel's buttons: show it, hide it.
    void openRecordPanel();
    void closeRecordPanel();

    void start() override { updateRecord(); }
};

}  // namespace game
