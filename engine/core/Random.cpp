#include "engine/core/Random.h"

#include <algorithm>

namespace sb {

namespace {
// Every seed uses the same stream, so one number fully names a sequence.
constexpr uint64_t kStream = 54;
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// value() draws one of 2^24 + 1 evenly spaced points: 24 bits is what a float's
// significand holds in [0.5, 1], so every point is exact and both ends are included.
constexpr uint32_t kUnitSteps = 1u << 24;
}  // namespace

void Random::seed(uint64_t seed) {
    // The reference seeding of PCG32: state and stream are mixed in by two steps.
    m_state = 0;
    m_inc = (kStream << 1u) | 1u;
    nextU32();
    m_state += seed;
    nextU32();
}

uint32_t Random::nextU32() {
    uint64_t old = m_state;
    m_state = old * kMultiplier + m_inc;
    auto xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    auto rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Random::below(uint32_t bound) {
    // Multiply-shift with rejection of the few low products that would favour
    // some results: exact uniformity with about one draw per call.
    uint64_t m = uint64_t(nextU32()) * bound;
    auto low = uint32_t(m);
    if (low < bound) {
        uint32_t threshold = uint32_t(-bound) % bound;
        while (low < threshold) {
            m = uint64_t(nextU32()) * bound;
            low = uint32_t(m);
        }
    }
    return uint32_t(m >> 32);
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The span fits 32 unsigned bits even for the full int range.
    auto span = uint32_t(int64_t(maxExclusive) - int64_t(min));
    return int(int64_t(min) + int64_t(below(span)));
}

float Random::value() { return float(below(kUnitSteps + 1)) / float(kUnitSteps); }

float Random::range(float min, float maxInclusive) {
    float t = value();
    double v = double(min) + (double(maxInclusive) - double(min)) * double(t);
    // Rounding to float may step just past an end; the ends themselves are allowed.
    return std::clamp(float(v), std::min(min, maxInclusive), std::max(min, maxInclusive));
}

}  // namespace sb
