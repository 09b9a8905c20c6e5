// A seedable random generator, the same sequence on every machine (xoshiro128**, no library
// distributions, whose output differs between standard libraries). Each world owns one
// (World::GetRandom), seeded 1 until the game seeds it.
#pragma once
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint32_t seed = 1) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t NextU32();
    // Integer in [min, max): the upper end is excluded; returns min when max <= min.
    int Range(int min, int max);
    // Real in [min, max]: both ends are included.
    float Range(float min, float max);
    // Real in [0, 1], both ends included.
    float Value();

private:
    uint32_t s_[4];
};

} // namespace engine
