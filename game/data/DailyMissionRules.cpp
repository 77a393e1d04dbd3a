/*
 * Holds the fixed list of daily missions as read-only data. Each row joins the text of a mission
 * to the counter it is measured by and the amount that text asks for; nothing here tracks
 * progress.
 */
#include "game/data/DailyMissionRules.h"

namespace game {

// Hands out a reference to one function-local static, built on the first call and shared by later
// ones, so callers may keep the reference and pay for no copy.
const std::array<DailyMissionRule, kDailyMissionCount>& dailyMissionCatalogue() {
    using C = DailyCounter;
    // The amount is written twice in a row, in the text and as the last value, and nothing ties
    // the two: changing 1000m to 1200m means editing both. Single-run and total missions use
    // different counters, as with OrdinaryOneRun for 50 in one run and TotalOrdinary for 200
    // overall. Rows beyond kDailyMissionCount do not compile, but missing ones would silently
    // become empty entries at the end.
    static const std::array<DailyMissionRule, kDailyMissionCount> catalogue = {{
        {"Reach 1000m in 1 Run", C::DistanceOneRun, 1000},
        {"Reach 1500m in 1 Run", C::DistanceOneRun, 1500},
        {"Collect 50 Sunbun in 1 Run", C::OrdinaryOneRun, 50},
        {"Collect 100 Sunbun in 1 Run", C::OrdinaryOneRun, 100},
        {"Collect 10 Gold Sunbun in 1 Run", C::GoldenOneRun, 10},
        {"Collect 20 Gold Sunbun in 1 Run", C::GoldenOneRun, 20},
        {"Reach a Total of 5000m", C::TotalDistance, 5000},
        {"Reach a Total of 7500m", C::TotalDistance, 7500},
        {"Collect a Total of 200 Sunbun", C::TotalOrdinary, 200},
        {"Collect a Total of 500 Sunbun", C::TotalOrdinary, 500},
        {"Collect a Total of 50 Gold Sunbun", C::TotalGolden, 50},
        {"Collect a Total of 80 Gold Sunbun", C::TotalGolden, 80},
        {"Use Secret Gadget a Total of 10 Times", C::UsedGadget, 10},
        {"Use Secret Gadget a Total of 15 Times", C::UsedGadget, 15},
        {"Play a Total of 5 Run", C::PlayedAll, 5},
        {"Play a Total of 10 Run", C::PlayedAll, 10},
        {"Play 3 Run at Prehistoric Era", C::PlayedPrehistoric, 3},
        {"Play 5 Run at Prehistoric Era", C::PlayedPrehistoric, 5},
        {"Play 3 Run at Future Era", C::PlayedFuture, 3},
        {"Play 5 Run at Future Era", C::PlayedFuture, 5},
        {"Play 3 Run at Now Era", C::PlayedNow, 3},
        {"Play 5 Run at Now Era", C::PlayedNow, 5},
        {"Scan 10 Cards of Any Kind", C::ScannedAll, 10},
        {"Scan 15 Cards of Any Kind", C::ScannedAll, 15},
        {"Scan 1 Character Cards", C::ScannedCharacter, 1},
        {"Scan 3 Character Cards", C::ScannedCharacter, 3},
        {"Scan 5 Character Cards", C::ScannedCharacter, 5},
        {"Scan 1 Collection Cards", C::ScannedCollection, 1},
        {"Scan 3 Collection Cards", C::ScannedCollection, 3},
        {"Scan 5 Collection Cards", C::ScannedCollection, 5},
        {"Scan 1 Secret Gadget Cards", C::ScannedGadget, 1},
        {"Scan 3 Secret Gadget Cards", C::ScannedGadget, 3},
        {"Scan 5 Secret Gadget Cards", C::ScannedGadget, 5},
    }};
    return catalogue;
}

}  // namespace game
