/*
 * Copies the player's totals from the hub into its own fields and writes them into six rows, each
 * a label and a bar. Row texts, numbers, labels and bars are matched by index alone. Opening the
 * panel does not refresh it: the rows keep what the last updateRecord wrote.
 */
#include "game/menu/distantRecord.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "game/app/_Assetbundle.h"

namespace game {

// The order here must match the numbers array in updateRecord, or a row shows another row's count.
const std::array<distantRecord::RowText, distantRecord::kRows>& distantRecord::rowTexts() {
    static const std::array<RowText, kRows> rows = {{
        {"Reach Total ", 60000, "m in Future Era"},
        {"Reach Total ", 30000, "m in Prehistoric Era"},
        {"Collect Total ", 500, " Sunbun in Future Era"},
        {"Collect Total ", 300, " Sunbun in Prehistoric Era"},
        {"Collect Total ", 40, " Card"},
        {"Collect Total ", 100, " Card"},
    }};
    return rows;
}

void distantRecord::updateRecord() {
    if (!_Assetbundle::Instance) return;
    const _Assetbundle& hub = *_Assetbundle::Instance;
    // Without an achievement record the four totals keep their earlier values and the rows are
    // still written.
    if (const PlayerData::Achivement* a = hub.playerData.AchivementUser.get()) {
        distancePrehistoric = a->totalDistancePre;
        distanceFuture = a->totalDistanceFuture;
        totalSunbunPrehistoric = a->totalSunPre;
        totalSunbunFuture = a->totalSunFuture;
    }
    if (hub.missionDetail) {
        // The counts come from the server: summed wide, so a wild one cannot wrap.
        const std::vector<std::int32_t>& cards = hub.missionDetail->scannedCard;
        // accumulate adds in the type of its start value, so that value has to be 64 bits wide.
        const std::int64_t sum = std::accumulate(cards.begin(), cards.end(), std::int64_t{totalCard});
        totalCard = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    }

    // The card total appears twice because two rows measure it: 55 cards fill the row of 40 and
    // bring the row of 100 to 0.55.
    const std::array<std::int32_t, kRows> numbers = {distanceFuture,    distancePrehistoric, totalSunbunFuture,
                                                     totalSunbunPrehistoric, totalCard,     totalCard};
    for (size_t i = 0; i < kRows; ++i) {
        const RowText& row = rowTexts()[i];
        if (i < recordTexts.size() && recordTexts[i])
            recordTexts[i]->setText(std::string(row.leading) + std::to_string(numbers[i]) + "/" +
                                    std::to_string(row.target) + std::string(row.unit));
        // Only the bar is limited: 70000 of 60000 reads "70000/60000" on the label beside a full
        // bar.
        if (i < recordBars.size() && recordBars[i])
            recordBars[i]->setValue(std::clamp(static_cast<float>(numbers[i]) / static_cast<float>(row.target), 0.0f, 1.0f));
    }
}

void distantRecord::openRecordPanel() {
    if (sb::GameObject* panel = recordPanel.get()) panel->setActive(true);
}

void distantRecord::closeRecordPanel() {
    if (sb::GameObject* panel = recordPanel.get()) panel->setActive(false);
}

}  // namespace game
