#pragma once
// The autoplay's own seeded dice: the pilots' imperfections and the loadout choices
// come from here, never from the game's random numbers, so watching the game does not
// change what the game draws. Same seed, same draws.

#include <cstdint>
#include <random>

namespace game {

class PilotDice {
public:
    explicit PilotDice(uint64_t seed) : m_engine(seed) {}

    double unit() { return double(m_engine() >> 11) * 0x1.0p-53; }  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return n <= 0 ? 0 : int(unit() * n); }  // [0, n)
    bool chance(double p) { return unit() < p; }
    uint64_t next() { return m_engine(); }

private:
    std::mt19937_64 m_engine;
};

}  // namespace game
