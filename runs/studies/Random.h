#pragma once
// The program's pseudo-random numbers: a 32-bit linear congruential
// generator (state × 134775813 + 1 modulo 2^32). The program makes one at
// start-up, seeded from the clock, and hands it to the optimisers; tests
// make their own with a fixed seed.
#include <cstdint>

namespace rz {

class TRandomGenerator {
public:
    explicit TRandomGenerator(uint32_t seed = 0) : state_(seed) {}
    // A generator seeded from the clock.
    static TRandomGenerator FromClock();

    void Seed(uint32_t seed) { state_ = seed; }
    uint32_t State() const { return state_; }

    // The next state.
    uint32_t Next()
    {
        state_ = state_ * 134775813u + 1u;
        return state_;
    }
    // An integer in [0, n): (new state · n) div 2^32; 0 for n ≤ 0.
    int32_t Below(int32_t n)
    {
        const uint64_t s = Next();
        return n <= 0 ? 0 : int32_t((s * uint64_t(uint32_t(n))) >> 32);
    }
    // A real in [0, 1): new state / 2^32.
    double Real() { return double(Next()) / 4294967296.0; }

private:
    uint32_t state_;
};

} // namespace rz
