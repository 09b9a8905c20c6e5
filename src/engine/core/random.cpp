/*
 * Spreads one 32-bit seed over four state words, then reduces a shared 32-bit stream to integers
 * and reals, so each draw shifts what later callers get.
 */
#include "engine/core/random.h"

namespace engine {
namespace {
inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
uint32_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}
} // namespace

void Random::Seed(uint32_t seed) {
    uint64_t x = seed;
    for (auto& s : s_) s = SplitMix(x);
    // Xors, shifts and rotations of an all-zero state stay zero, so the generator would return
    // zero forever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::NextU32() {
    uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection keeps the distribution flat for any span.
    uint64_t limit = (0x100000000ull / span) * span;
    uint64_t v;
    // For a span of 10 the limit is 4294967290; the six draws from there up are retried, or 0 to 5
    // would come up slightly more often.
    do { v = NextU32(); } while (v >= limit);
    return static_cast<int>(min + static_cast<int64_t>(v % span));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 reach 1.0 exactly.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

} // namespace engine
