// Our side of the save-file exchange with the format's own runtime:
//   nrbf_peer_tool write FILE   writes a sample progress record as the save file does
//   nrbf_peer_tool read FILE    reads a save file
// Both print every member as one "path=value" line, the same lines the peer prints.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game/data/SaveManager.h"

namespace {

// Turns a progress record into save-file bytes or back and prints it as text, so that two programs
// can be compared line by line. In write mode the sample is serialized to the file and then
// printed; in read mode the file is deserialized and printed by the same function, so both
// directions share one format. Floats are printed as the shortest text that reads back to the same
// value, so 0.1f comes out as 0.1 whatever the locale.
std::string number(float v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
}

// A null list prints one "=null" line, while an empty one prints nothing at all.
void ints(std::ostream& o, const std::string& path, const std::vector<std::int32_t>* v) {
    if (!v) {
        o << path << "=null\n";
        return;
    }
    for (size_t i = 0; i < v->size(); ++i) o << path << '[' << i << "]=" << (*v)[i] << '\n';
}

// The characters, powerups, tools and collections are dereferenced unchecked and must be present;
// AreaUnlock and AchivementUser may be null.
void lines(std::ostream& o, const game::PlayerData& d) {
    for (size_t i = 0; i < d.UserCharacter->size(); ++i) {
        const auto& k = (*d.UserCharacter)[i];
        std::string p = "UserCharacter[" + std::to_string(i) + "].";
        o << p << "Level=" << k.Level << '\n' << p << "Type=" << k.Type << '\n' << p << "TotalScanned=" << k.TotalScanned
          << '\n' << p << "HealthPoint=" << number(k.HealthPoint) << '\n';
    }
    for (size_t i = 0; i < d.UserPowerups->size(); ++i) {
        std::string p = "UserPowerups[" + std::to_string(i) + "].";
        o << p << "TypePower=" << (*d.UserPowerups)[i].TypePower << '\n'
          << p << "Unlocked=" << ((*d.UserPowerups)[i].Unlocked ? "true" : "false") << '\n';
    }
    for (size_t i = 0; i < d.UserTools->size(); ++i) {
        std::string p = "UserTools[" + std::to_string(i) + "].";
        o << p << "TypeTool=" << (*d.UserTools)[i].TypeTool << '\n'
          << p << "Unlocked=" << ((*d.UserTools)[i].Unlocked ? "true" : "false") << '\n'
          << p << "AddedItem=" << (*d.UserTools)[i].AddedItem << '\n';
    }
    ints(o, "Collections.Character", &d.Collections->Character);
    ints(o, "Collections.Powerup", &d.Collections->Powerup);
    ints(o, "Collections.Tools", &d.Collections->Tools);
    ints(o, "AreaUnlock", d.AreaUnlock.get());
    o << "AchivementUser=" << (d.AchivementUser ? "present" : "null") << '\n';
    if (!d.AchivementUser) return;
    const auto& a = *d.AchivementUser;
    ints(o, "AchivementUser.collectedSunbun", &a.collectedSunbun);
    ints(o, "AchivementUser.arenaPlayed", &a.arenaPlayed);
    ints(o, "AchivementUser.gadgetUsed", &a.gadgetUsed);
    ints(o, "AchivementUser.playerUsed", &a.playerUsed);
    // The single counters are printed by position, so this order is part of the output: index 0 is
    // s_characterCard and index 11 is highestScoreNow. Reordering them changes the lines.
    const std::vector<std::int32_t> counters = {a.s_characterCard,    a.s_toolsCard,      a.s_sideCharactedCard,
                                                a.totalDistancePre,   a.totalDistanceFuture, a.totalDistanceNow,
                                                a.totalSunPre,        a.totalSunFuture,   a.totalSunNow,
                                                a.highestScorePre,    a.highestScoreFuture, a.highestScoreNow};
    ints(o, "AchivementUser.counters", &counters);
}

// The extreme values, such as the largest 32-bit integer, a negative type and a float with no
// exact binary form, are set after the updates so that those cannot overwrite them.
game::PlayerData sample() {
    game::PlayerData d(0);
    for (int id : {3, 20, 24, 77, 119}) d.Collections->Character[id] = 1;
    for (int slot : {0, 1, 9, 51}) d.Collections->Tools[slot] = 1;
    d.Collections->Powerup[27] = 1;
    game::PlayerData::UpdateLevel(d);
    game::PlayerData::UpdateTools(d);
    (*d.UserCharacter)[2].Type = -7;
    (*d.UserCharacter)[4].TotalScanned = 2147483647;
    (*d.UserCharacter)[5].HealthPoint = 0.1f;
    (*d.UserPowerups)[9] = {1, true};
    (*d.AreaUnlock)[2] = 1;
    return d;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when the file gives no progress record, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: nrbf_peer_tool write|read FILE\n";
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "write") {
        // The same reduced record is both written and printed, so the lines describe what the file
        // holds and not the fuller sample.
        const game::PlayerData shared = game::PlayerData::shareListsOf(sample());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // any line is printed.
        std::ofstream(argv[2], std::ios::binary) << game::SaveManager::serialize(shared);
        lines(std::cout, shared);
        return 0;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto record = game::SaveManager::deserialize(bytes.str());
    // Two outcomes end here: bytes that cannot be read, which carry an error message, and a
    // readable file with another root class, which has none and gets a fixed text.
    if (!record.ok() || !record.value().has_value()) {
        std::cerr << (record.ok() ? std::string("not a progress record") : record.error().message) << '\n';
        return 1;
    }
    lines(std::cout, *record.value());
    return 0;
}
