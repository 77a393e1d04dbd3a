#pragma once
// The game's one seedable source of random numbers. Owned by the World and seeded
// from the configuration, so a run can be replayed: for a given seed the sequence is
// the same on every compiler and standard library (our own generator, PCG32 XSH-RR,
// and our own mapping to ranges; no std distributions). Main thread only.

#include <cstdint>

namespace sb {

class Random {
public:
    explicit Random(uint64_t seed = 0) { this->seed(seed); }

    // Restarts the sequence: the same seed always gives the same numbers.
    void seed(uint64_t seed);

    // Uniform integer in [min, maxExclusive); min when maxExclusive <= min.
    int range(int min, int maxExclusive);
    // Uniform float between min and max, both included (also when max < min).
    float range(float min, float maxInclusive);
    // Uniform float in [0, 1], both included.
    float value();

    // Next raw 32-bit output of the generator.
    uint32_t nextU32();

private:
    // Uniform integer in [0, bound) without modulo bias; bound > 0.
    uint32_t below(uint32_t bound);

    uint64_t m_state = 0;  // generator state
    uint64_t m_inc = 0;    // stream increment (odd)
};

}  // namespace sb
