// Standard easing formulas (Penner's curves).
#include "engine/tween/ease.h"

#include <cmath>
#include <cstring>

namespace engine {
namespace {
// Computes progress from normalised time with one closed formula per curve, and maps curves to
// names and back through one table. Evaluate keeps no state and settles both ends before choosing
// a formula. EaseName and ParseEase search the same rows, so a name written by one is read back by
// the other.
constexpr float kPi = 3.14159265358979f;
constexpr float kC1 = kBackOvershoot;
constexpr float kC2 = kC1 * 1.525f;
constexpr float kC3 = kC1 + 1.0f;

struct Named {
    Ease ease;
    const char* name;
};
// A curve without a row here is named "?" and cannot be parsed.
constexpr Named kNames[] = {
    {Ease::Linear, "Linear"},     {Ease::InSine, "InSine"},       {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"}, {Ease::InQuad, "InQuad"},     {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"}, {Ease::InCubic, "InCubic"},   {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"}, {Ease::InBack, "InBack"},   {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
};
} // namespace

float Evaluate(Ease ease, float t) {
    // Exact ends whatever the curve's rounding: tweens must land on their end values.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // Time left. Out curves mirror the In curves as 1 - in(u): OutQuad at t = 0.25 has u = 0.75
    // and gives 1 - 0.5625 = 0.4375.
    const float u = 1.0f - t;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - u * u;
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    // kC3 - kC1 is 1, so the curve still ends at 1, while the square term pulls it below 0 first:
    // about -0.088 at t = 0.5.
    case Ease::InBack: return kC3 * t * t * t - kC1 * t * t;
    case Ease::OutBack: return 1.0f - (kC3 * u * u * u - kC1 * u * u);
    case Ease::InOutBack: {
        float x = 2.0f * t;
        if (t < 0.5f) return x * x * ((kC2 + 1.0f) * x - kC2) * 0.5f;
        // Moves x from [1, 2) to [-1, 0), so the second half mirrors the first.
        x -= 2.0f;
        return (x * x * ((kC2 + 1.0f) * x + kC2) + 2.0f) * 0.5f;
    }
    }
    // Reached only by a value outside the enum, which then plays as linear.
    return t;
}

const char* EaseName(Ease ease) {
    for (const auto& n : kNames)
        if (n.ease == ease) return n.name;
    return "?";
}

bool ParseEase(const char* name, Ease& out) {
    if (!name) return false;
    for (const auto& n : kNames)
        if (std::strcmp(n.name, name) == 0) {
            out = n.ease;
            return true;
        }
    return false;
}

} // namespace engine
