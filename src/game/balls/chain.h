// A chain lock: holds the balls back until UnlockNumber of them rest on it at once. Shows
// "count/needed" on a stretchable plate, blinks light red while too few rest on it, turns green
// on unlocking and switches the whole chain object off half a second later.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {
class WorldText;
class World;
} // namespace engine
class CounterBG;
class LevelPiece;

class Chain : public engine::Component {
public:
    int UnlockNumber = 1;
    engine::WorldText* CounterText = nullptr;
    CounterBG* counterBG = nullptr;
    int ChainCount = 0;
    bool unlocked = false;
    engine::Tween colorTween;

    static constexpr float kSwitchOffDelay = 0.5f;
    static constexpr float kBlinkHalf = 0.5f;
    static constexpr engine::Color kBlinkColor{1, 0.4f, 0.4f, 1};
    static constexpr engine::Color kUnlockedColor{0, 1, 0, 1};
    static constexpr engine::Color kIdleColor{1, 1, 1, 1};
    // The counter's plate: near-opaque ink, so the white, red and green counts stand out on every
    // theme's pale sky (a see-through grey left the red blink hardly visible).
    static constexpr engine::Color kPlateColor{0.08f, 0.07f, 0.13f, 0.9f};
    // Plate width for a counter text of n characters.
    static float PlateScale(size_t characters) { return 0.2f + 0.25f * static_cast<float>(characters); }

    void ChainUpdate();
    void ColorRed();

    void Start() override;
    void Update(float dt) override;

private:
    engine::Sequence switchOff_;
};

// Puts Chain, ChainTrigger, the counter plate and the links with their ChainSegments on a built
// chain piece.
Chain* AttachChain(engine::World& world, LevelPiece& piece);
