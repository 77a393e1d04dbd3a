#pragma once
// The catalogue of the 33 daily missions and the pure rules that decide, from one
// day's progress counters, which of them are finished. Shared by the game's daily
// panel and the reference server, which judges the day's finished flags itself.
// Mission ids run from 1 to 33 and come from the server: an id outside that range is
// refused in every build (no rule, no text, never finished), not trusted.
//
// The rules read any record with the day's-progress field names (the game's
// `DailyTask::MissionDetail`, or the server's own parse of the same JSON): int
// counters `distanceOneRun`, `totalDistanceRun`, `usedGaget` and indexable arrays
// `sunbunCollectedOneRun`[2], `totalSunbun`[2], `totalPlayedArena`[3], `scannedCard`[3]
// (reading a `MissionDetail` keeps those lengths).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace game {

inline constexpr int kDailyMissionCount = 33;

// Which counter of the day's progress a mission measures.
enum class DailyCounter {
    DistanceOneRun,
    OrdinaryOneRun,    // sunbunCollectedOneRun[0]
    GoldenOneRun,      // sunbunCollectedOneRun[1]
    TotalDistance,     // totalDistanceRun
    TotalOrdinary,     // totalSunbun[0]
    TotalGolden,       // totalSunbun[1]
    UsedGadget,        // usedGaget
    PlayedAll,         // sum of totalPlayedArena
    PlayedPrehistoric, // totalPlayedArena[0]
    PlayedFuture,      // totalPlayedArena[1]
    PlayedNow,         // totalPlayedArena[2]
    ScannedAll,        // sum of scannedCard
    ScannedCharacter,  // scannedCard[0]
    ScannedCollection, // scannedCard[1]
    ScannedGadget,     // scannedCard[2]
};

struct DailyMissionRule {
    std::string_view text;  // shown as it stands (English only)
    DailyCounter counter;
    int64_t target;         // finished when the counter is at least this
};

// Entry id − 1 of the catalogue.
const std::array<DailyMissionRule, kDailyMissionCount>& dailyMissionCatalogue();

// The rule of mission `id`, or an error naming the id for one outside 1 to 33.
inline sb::Result<DailyMissionRule> dailyMissionRule(int id) {
    if (id < 1 || id > kDailyMissionCount)
        return sb::Error{"mission id " + std::to_string(id) + " is not in the catalogue of ids 1 to " +
                         std::to_string(kDailyMissionCount) + "; the server must send catalogue ids"};
    return dailyMissionCatalogue()[static_cast<size_t>(id - 1)];
}

// The catalogue text; empty for an id outside the catalogue.
inline std::string_view dailyMissionText(int id) {
    auto rule = dailyMissionRule(id);
    return rule ? rule->text : std::string_view{};
}

template <class Progress>
int64_t dailyCounterValue(DailyCounter counter, const Progress& p) {
    switch (counter) {
        case DailyCounter::DistanceOneRun: return p.distanceOneRun;
        case DailyCounter::OrdinaryOneRun: return p.sunbunCollectedOneRun[0];
        case DailyCounter::GoldenOneRun: return p.sunbunCollectedOneRun[1];
        case DailyCounter::TotalDistance: return p.totalDistanceRun;
        case DailyCounter::TotalOrdinary: return p.totalSunbun[0];
        case DailyCounter::TotalGolden: return p.totalSunbun[1];
        case DailyCounter::UsedGadget: return p.usedGaget;
        case DailyCounter::PlayedAll:
            return int64_t{p.totalPlayedArena[0]} + p.totalPlayedArena[1] + p.totalPlayedArena[2];
        case DailyCounter::PlayedPrehistoric: return p.totalPlayedArena[0];
        case DailyCounter::PlayedFuture: return p.totalPlayedArena[1];
        case DailyCounter::PlayedNow: return p.totalPlayedArena[2];
        case DailyCounter::ScannedAll: return int64_t{p.scannedCard[0]} + p.scannedCard[1] + p.scannedCard[2];
        case DailyCounter::ScannedCharacter: return p.scannedCard[0];
        case DailyCounter::ScannedCollection: return p.scannedCard[1];
        case DailyCounter::ScannedGadget: return p.scannedCard[2];
    }
    return 0;
}

// The counter that mission id measures, as the progress label shows it; none for an
// id outside the catalogue.
template <class Progress>
std::optional<int64_t> dailyMissionProgress(int id, const Progress& p) {
    auto rule = dailyMissionRule(id);
    if (!rule) return std::nullopt;
    return dailyCounterValue(rule->counter, p);
}

// False for an id outside the catalogue: an unknown mission is never finished.
template <class Progress>
bool isDailyMissionFinished(int id, const Progress& p) {
    auto rule = dailyMissionRule(id);
    return rule && dailyCounterValue(rule->counter, p) >= rule->target;
}

// Finished flag of every catalogue mission, index id − 1.
template <class Progress>
std::array<bool, kDailyMissionCount> finishedDailyMissions(const Progress& p) {
    std::array<bool, kDailyMissionCount> out{};
    for (int id = 1; id <= kDailyMissionCount; ++id) out[static_cast<size_t>(id - 1)] = isDailyMissionFinished(id, p);
    return out;
}

}  // namespace game
