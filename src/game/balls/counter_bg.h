// The stretchable plate behind a counter label: a middle piece stretched in x and two end caps
// kept at its ends. Used by the level's fill counter and by chain locks.
#pragma once
#include "engine/core/component.h"

class CounterBG : public engine::Component {
public:
    engine::Node* Body = nullptr;   // stretched middle piece (a sprite)
    engine::Node* Left = nullptr;   // end caps; either may be absent (a one-piece plate)
    engine::Node* Right = nullptr;
    // Widths of the three sprites in pixels, read when the plate is created.
    float bodyWidth = 0;
    float leftWidth = 0;
    float rightWidth = 0;

    static constexpr float kPixelsPerUnit = 100.0f;

    // Stretches Body to `value` and moves the caps to its ends.
    void SetScaleX(float value);

    void Awake() override;
    // Reads the sprite widths again (after Body/Left/Right were assigned late).
    void ReadWidths();
};
