// Easing curves of the tween library: map normalised time [0, 1] to progress.
#pragma once

namespace engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InBack, OutBack, InOutBack,
};

// The one easing used wherever a tween names none.
constexpr Ease kDefaultEase = Ease::OutQuad;

// Back curves overshoot by this much (about 10 % past the ends).
constexpr float kBackOvershoot = 1.70158f;

// Progress at normalised time t. Every curve gives 0 at 0 and 1 at 1; t outside [0, 1]
// is clamped. Back curves leave [0, 1] in between.
float Evaluate(Ease ease, float t);

// Name for logs and data files ("OutQuad"); "?" for an unknown value.
const char* EaseName(Ease ease);
// Parses a name as EaseName writes it; returns false (out untouched) for an unknown one.
bool ParseEase(const char* name, Ease& out);

} // namespace engine
